/*
 * Holds the launcher's reading of the game's version documents against a second, plain reading,
 * for a fixed table of systems. needs_of() works out the class path and natives that a system
 * should get, and for_each_version() hands a document and a system to the check that a test passes
 * in. Two tests go without that pair: one compares downloaded bytes with the files, the other
 * looks up URLs in the version list. SetUp() skips a test when there is no corpus folder, so the
 * rest dereferences corpus_dir() without asking again.
 */
#include "core_lib/common/http.hpp"
#include "core_lib/game/argument.hpp"
#include "core_lib/game/library_core.hpp"
#include "core_lib/game/version_info.hpp"
#include "corpus/corpus_fixture.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"
#include "support/stand_in.hpp"

#include <set>

// What each system needs is worked out here a second time, in the plainest way that is true of the published documents.

namespace brackwood {
namespace {

struct System {
    PlatformInfo platform;
    std::string rule_name;
    std::vector<std::string> classifiers; ///< Of the natives that are libraries of their own.
    std::string bits;                     ///< For "${arch}".
};

const System SYSTEMS[] = {
    {{"linux", "x86_64", "6.1.0-18-amd64"}, "linux", {"natives-linux"}, "64"},
    {{"windows", "amd64", "10.0.22631"}, "windows", {"natives-windows"}, "64"},
    {{"windows", "arm64", "10.0.17134"}, "windows", {"natives-windows-arm64"}, ""},
    {{"windows", "x86", "10.0.16299"}, "windows", {"natives-windows-x86"}, "32"},
    {{"darwin", "x86_64", "13.6.1"}, "osx", {"natives-macos", "natives-macos-patch"}, "64"},
    {{"darwin", "arm64", "14.4"}, "osx", {"natives-macos-arm64"}, ""},
};

// Rules are read in order and the last one that applies decides. With an allow for everyone
// followed by a disallow for "osx", the verdict goes true, then false on "osx", while "linux"
// passes over the second rule and stays true. A library without rules is for every system; one
// whose rules all name other systems is for none.
bool is_for(const Json& library, const System& system)
{
    bool allowed = !library.contains("rules");
    for (const Json& rule : array_at(library, "rules")) {
        // The only version that a library's rule names is Mac OS X 10.5.
        if (!rule.contains("os") || (rule["os"]["name"] == system.rule_name && !rule["os"].contains("version")))
            allowed = rule["action"] == "allow";
    }
    return allowed;
}

// The class path is a vector because its order is compared; the natives are a set because theirs
// isn't.
struct Needs {
    std::vector<std::string> class_path;
    std::set<std::string> natives;
};

Needs needs_of(const Json& document, const System& system)
{
    Needs needs;
    for (const Json& library : document["libraries"]) {
        if (!is_for(library, system))
            continue;
        const Json& downloads = library["downloads"];
        const auto jar = text_at(member(downloads, "artifact"), "path");
        // A classifier comes last in a name: "org.lwjgl:lwjgl:3.3.1:natives-linux" ends in
        // "natives-linux", while a name of three parts ends in its version and counts as a plain
        // jar.
        const auto last_part = split(display_text(library["name"]), ':').back();
        if (jar && !last_part.starts_with("natives-"))
            needs.class_path.push_back(*jar);
        if (is_one_of(last_part, system.classifiers))
            needs.natives.insert(*jar);

        // Older documents name a classifier per system, with the word size left open:
        // "natives-windows-${arch}" becomes "natives-windows-32" where bits is "32". Such a
        // library may add to both the class path and the natives.
        const auto legacy = text_at(member(library, "natives"), system.rule_name).value_or("");
        const Json& native = member(member(downloads, "classifiers"), replace_all(legacy, "${arch}", system.bits));
        if (const auto path = text_at(native, "path"))
            needs.natives.insert(*path);
    }
    return needs;
}

class GameCorpus : public testing::Test {
protected:
    void SetUp() override
    {
        if (!corpus_dir())
            GTEST_SKIP() << "BRACKWOOD_CORPUS names no folder.";
    }

    static void for_each_version(const std::function<void(const Json& document, const System& system)>& check)
    {
        const auto folder = *corpus_dir() / "mojang/versions";
        // An empty folder would otherwise pass with nothing checked.
        ASSERT_THAT(files_under(folder), Not(IsEmpty()));
        for (const auto& name : files_under(folder)) {
            const Json document = read_json_file(folder / name);
            validate_version_manifest(document, fs::path(name).stem().string());
            for (const auto& system : SYSTEMS) {
                SCOPED_TRACE(fmt::format("{} on {} {}", name, system.platform.platform_name, system.platform.arch));
                check(document, system);
            }
        }
    }
};

TEST_F(GameCorpus, EveryRealDocumentComesWholeThroughTheClient)
{
    StandIn stand_in;
    for (const auto& name : files_under(*corpus_dir())) {
        const auto url = "https://files.example.org/" + name;
        const auto content = read_file(*corpus_dir() / name);
        stand_in.serve(url, content);
        // Compared inside EXPECT_TRUE, so a failure prints the name and not the whole of both
        // contents.
        EXPECT_TRUE(fetch_bytes(url) == content) << name;
    }
}

TEST_F(GameCorpus, EveryListedVersionHasADocumentToFetch)
{
    const Json root = read_json_file(*corpus_dir() / "mojang/version_manifest_v2.json");
    validate_version_manifest(root);
    for (const Json* entry : get_all_versions(root, {.include_all_type = true}))
        EXPECT_EQ(get_specific_version_manifest_url_and_hash(root, display_text((*entry)["id"])).url,
                  text_at(*entry, "url"));
}

TEST_F(GameCorpus, EachSystemGetsItsLibrariesAndNatives)
{
    for_each_version([](const Json& document, const System& system) {
        const auto needs = needs_of(document, system);
        EXPECT_EQ(paths_of(collect_library_artifacts(document, system.platform)), needs.class_path);

        const auto natives = paths_of(collect_native_artifacts(document, system.platform));
        // The matcher compares the count as well, so a native collected twice fails.
        EXPECT_THAT(natives, testing::UnorderedElementsAreArray(needs.natives));
        // Two empty lists would agree with each other, so one native is asked for by name.
        EXPECT_THAT(natives, Contains(HasSubstr("lwjgl")));
    });
}

TEST_F(GameCorpus, EveryCommandIsCompleteAndPointsAtTheUnpackedNatives)
{
    for_each_version([](const Json& document, const System& system) {
        const auto part = find_useful_part_in_specific_version_manifest(document);
        const auto command = generate_launch_command(filled_mappings(), part.main_class, "java", part.full_args(),
                                                     {.features = {{"has_custom_resolution", true}}}, system.platform);
        const auto natives = locate_natives_extract_dir_by_manifest(document, "/natives", {}, system.platform);

        EXPECT_THAT(command, Not(Contains(HasSubstr("${"))));
        EXPECT_THAT(command, Contains("the class path").Times(1));
        EXPECT_THAT(command, Contains(fmt::format("-Djava.library.path={}", natives)).Times(1));
        // The first dot stands for the sign, as in "-XX:+UseG1GC". Java refuses to start with two
        // collectors chosen at once.
        EXPECT_THAT(command, Contains(testing::MatchesRegex("-XX:.Use.*GC")).Times(testing::Le(1)));
        // Compared as a truth value, so the flag must be there on macOS and absent elsewhere. A
        // document whose arguments are empty is expected to go without it even on macOS.
        EXPECT_EQ(is_one_of("-XstartOnFirstThread", command), system.platform.is_macos() && !part.arguments.empty());
    });
}

} // namespace
} // namespace brackwood
