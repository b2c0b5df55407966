/*
 * Runs the launcher's loader code over real installer documents: unpack() lays one out on disk and
 * parses it into a plan, and for_each_installer() hands such plans to a test's check. From a plan
 * the tests go on to the processors, the merged manifest and the launch command. Two further tests
 * need no installer and compare the loaders' build lists by id or by count. The class path
 * expected of a merge is worked out from the two documents with key_of(), apart from the merge
 * itself. SetUp() skips a test when there is no corpus folder.
 */
#include "core_lib/game/argument.hpp"
#include "core_lib/game/library.hpp"
#include "core_lib/game/library_core.hpp"
#include "core_lib/game/mod/forge_like.hpp"
#include "core_lib/game/mod/install_libraries.hpp"
#include "core_lib/game/mod/install_processors.hpp"
#include "core_lib/game/mod/mod_core.hpp"
#include "core_lib/game/mod/quilt.hpp"
#include "core_lib/game/version_info.hpp"
#include "corpus/corpus_fixture.hpp"
#include "support/expect.hpp"
#include "support/stand_in.hpp"

#include <set>

namespace brackwood {
namespace {

using namespace forge_like;

const std::array SYSTEMS{PlatformInfo{"windows", "amd64", "10.0.22631"}, PlatformInfo{"darwin", "x86_64", "14.5"},
                         PlatformInfo{"linux", "x86_64", "6.1"}};

// The version is left out of the key, so "org.ow2.asm:asm:9.3" and "org.ow2.asm:asm:9.6" count as
// one library. That is how a loader's copy is matched with the game's.
std::string key_of(const Json& library)
{
    const auto name = parse_maven_coordinate(text_at(library, "name").value_or(""));
    return generate_unique_library_key(name.group, name.artifact, name.classifier, name.extension);
}

// The separator is ":" whatever the system, since the test splits the words at ":" again. The
// library directory has to be the one that list_install_libraries() is given, or no word would
// match an installed path.
ArgumentMappings mappings_for(const LoaderInstallPlan& plan, const fs::path& libraries, const std::string& client)
{
    auto mappings = filled_mappings();
    mappings.version_name = plan.version_id();
    mappings.classpath_separator = ":";
    mappings.library_directory = libraries.string();
    mappings.client_jar_name = client;
    return mappings;
}

class LoaderCorpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!corpus_dir())
            GTEST_SKIP() << "BRACKWOOD_CORPUS names no folder.";
    }

    static Json read(const fs::path& name) { return read_json_file(*corpus_dir() / name); }
    static Json game_version(const std::string& id) { return read("mojang/versions/" + id + ".json"); }

    /// Lays the documents out as the installer's jar has them.
    LoaderInstallPlan unpack(const std::string& loader, const std::string& file) const
    {
        LoaderInstallPlan plan{.loader_name = loader,
                               .workspace = std::make_shared<TemporaryFolder>("installer-", folder.path())};
        const auto profile = read(fs::path(loader) / "installer_manifests" / file);
        write_file(plan.extracted_dir() / "install_profile.json", dump_json(profile));
        // A profile with "json" names a version document that lies beside it in the jar. An older
        // one carries that document within itself, under "versionInfo", and names the loader's jar
        // under "install".
        if (const auto member = text_at(profile, "json")) {
            write_file(installer_member(plan.extracted_dir(), *member),
                       dump_json(read(fs::path(loader) / "version_manifests" / file)));
        } else {
            write_file(plan.extracted_dir() / *text_at(profile.at("install"), "filePath"), "jar");
        }

        // Parsed from the folder, so the files above must be written by now.
        auto metadata = parse_installer_metadata(plan.extracted_dir());
        plan.minecraft_version = metadata.minecraft_version;
        plan.install_profile = std::move(metadata.install_profile);
        plan.version_manifest = std::move(metadata.version_manifest);
        return plan;
    }

    void for_each_installer(const std::function<void(const LoaderInstallPlan&)>& check) const
    {
        for (const std::string loader : {"forge", "neoforge"}) {
            const auto files = files_under(*corpus_dir() / loader / "installer_manifests");
            ASSERT_THAT(files, Not(IsEmpty()));
            for (const auto& file : files) {
                SCOPED_TRACE(file);
                const auto profile = read(fs::path(loader) / "installer_manifests" / file);
                // A profile whose own version document inherits from no game version must be
                // refused at parsing, so there is no plan to check.
                if (profile.contains("versionInfo") && !profile.at("versionInfo").contains("inheritsFrom")) {
                    EXPECT_THROW(unpack(loader, file), LoaderInstallError);
                    continue;
                }
                const auto plan = unpack(loader, file);
                // The file's name and the document must agree on the game version: "1.20.1-47.2.0"
                // has to give "1.20.1".
                EXPECT_EQ(split_forge_like_version(fs::path(file).stem(), loader).first, plan.minecraft_version);
                check(plan);
            }
        }
    }

    static void expect_sound_merge(const Json& game, const Json& loader, const PlatformInfo& system)
    {
        SCOPED_TRACE(system.platform_name);
        const auto merged = merge_manifest(game, loader, {.platform = system});
        EXPECT_EQ(paths_of(collect_native_artifacts(merged, system)), paths_of(collect_native_artifacts(game, system)));

        // A set, so that a library listed twice is expected once.
        std::set<std::string> loaders_own;
        for (const auto* library : filter_platform_libraries(loader.at("libraries"), system))
            loaders_own.insert(key_of(*library));

        // The class path is each of the loader's libraries once, then what the game has besides.
        const auto classpath = collect_library_artifacts(merged, system);
        // Has to hold before the iterator arithmetic below, which would run past the end of a
        // shorter list. With 3 keys and 10 entries, the first 3 are the loader's part and the
        // other 7 the game's.
        ASSERT_GE(classpath.size(), loaders_own.size());
        const auto games_part = classpath.begin() + static_cast<std::ptrdiff_t>(loaders_own.size());
        std::set<std::string> leading;
        for (auto artifact = classpath.begin(); artifact != games_part; ++artifact) {
            leading.insert(key_of(*artifact));
            // Keys say nothing of the version, so the quoted name is looked for in the loader's
            // document. The game's copy in another version, left in the loader's place, would be
            // caught here.
            EXPECT_THAT(dump_json(loader), HasSubstr(artifact->at("name").dump()));
        }
        // The leading part has exactly as many entries as there are keys, so a duplicate in it
        // would leave a key out and fail too.
        EXPECT_EQ(leading, loaders_own);

        auto kept = Json::array();
        for (const auto& artifact : collect_library_artifacts(game, system)) {
            if (!loaders_own.contains(key_of(artifact)))
                kept.push_back(artifact);
        }
        EXPECT_EQ(paths_of(Json(games_part, classpath.end())), paths_of(kept));
        expect_runnable_command(merged, paths_of(classpath), system);
    }

    /// Java refuses to start when a module is missing, and a loader when the client jar becomes one.
    static void expect_runnable_command(const Json& merged, const Words& libraries, const PlatformInfo& system)
    {
        const auto part = find_useful_part_in_specific_version_manifest(merged);
        // The class path is one made-up word, which can be counted among the arguments, and the
        // module path is split again at the "|" given here.
        const ArgumentMappings mappings{.natives_directory = "natives",
                                        .classpath = "all",
                                        .classpath_separator = "|",
                                        .library_directory = "libraries",
                                        .client_jar_name = "game.jar"};
        const auto command = generate_launch_command(mappings, part.main_class, "java", part.full_args(), {}, system);
        EXPECT_THAT(command, Contains("all").Times(1));
        for (auto word = command.begin(); word != command.end(); ++word) {
            if (word->starts_with("-DignoreList=")) {
                EXPECT_THAT(*word, ::testing::EndsWith(",game.jar"));
            } else if (*word == "-p") {
                // word is an iterator, so word[1] is the argument after "-p", not a letter of it.
                // "libraries/a.jar|libraries/b/c.jar" becomes "a.jar" and "b/c.jar", to be
                // compared with paths that have no folder in front.
                EXPECT_THAT(split(replace_all(word[1], "libraries/", ""), '|'), ::testing::IsSubsetOf(libraries));
            }
        }
    }

    TempDir folder;
};

TEST_F(LoaderCorpus, EveryBuildIdSplitsToItsGameVersion)
{
    const auto forge = read("forge/maven-metadata.json");
    for (const auto& [game_version, ids] : forge.items()) {
        // The list writes a pre-release with an underscore where the game has a hyphen:
        // "1.7.10_pre4" is compared as "1.7.10-pre4".
        for (const auto& id : texts_of(ids))
            EXPECT_EQ(split_forge_like_version(id).first, replace_all(game_version, "_", "-"));
    }

    // The ids below come without a game version to compare with, so the one worked out from each
    // must at least be in the game's own list.
    std::set<std::string> game_versions;
    const auto root = read("mojang/version_manifest_v2.json");
    for (const auto& version : root.at("versions"))
        game_versions.insert(*text_at(version, "id"));
    for (const auto& id : texts_of(read("neoforge/maven-metadata.json"))) {
        // These belong to another artifact.
        if (id == "47.1.82" || id.starts_with("1.20.1-"))
            continue;
        EXPECT_TRUE(game_versions.contains(split_forge_like_version(id, "neoforge").first)) << id;
    }
}

TEST_F(LoaderCorpus, EveryFabricAndQuiltBuildIsListed)
{
    StandIn stand_in;
    // Puts each build into an entry under "loader" and returns how many there are, so that a build
    // dropped from the launcher's list shows in the count. The game version filled in has to be
    // the one asked for below, or the request goes to another address.
    const auto serve = [&](const std::string& address, const std::string& loader) {
        auto entries = Json::array();
        for (const auto& build : read(loader + "/loader.json"))
            entries.push_back({{"loader", build}});
        stand_in.serve_json(fill_address(address, {{"game_version", "1.21.1"}}), entries);
        return entries.size();
    };

    const auto fabric_builds = serve(fabric::FABRIC_META_LOADER_VERSION_ENDPOINT_V2, "fabric");
    EXPECT_EQ(fabric::get_version_support_loader_list("1.21.1").size(), fabric_builds);
    const auto quilt_builds = serve(quilt::QUILT_META_LOADER_VERSION_ENDPOINT, "quilt");
    EXPECT_EQ(quilt::get_version_support_loader_list("1.21.1").size(), quilt_builds);
}

TEST_F(LoaderCorpus, EveryClientProcessorResolvesToLibrariesThatTheInstallerBrings)
{
    const auto libraries = folder / "libraries";
    for_each_installer([&](const LoaderInstallPlan& plan) {
        // Gathered first, as each class path entry of a processor must be among them.
        std::set<fs::path> downloads;
        for (const auto& file : collect_install_dependencies(plan, libraries)) {
            EXPECT_TRUE(is_http_url(file.url.value_or(""))) << file.path();
            downloads.insert(file.path());
        }

        const ProcessorOptions options{.minecraft_jar = folder / "client.jar", .minecraft_root = folder.path()};
        const auto processors = list_client_processors(plan, libraries, options);
        // An empty list would pass the loop below unchecked, so it may be empty only where the
        // profile has no processors.
        EXPECT_EQ(processors.empty(), array_at(plan.install_profile, "processors").empty());
        for (const auto& processor : processors) {
            EXPECT_THAT(processor.classpath, ::testing::Each(::testing::AnyOfArray(downloads)));
            // These characters belong to the notation of an installer's arguments, such as
            // "{SIDE}" or "[group:artifact:version@ext]". One left over means that an argument was
            // passed on unresolved.
            EXPECT_EQ(join(processor.arguments, " ").find_first_of("{}[]'@"), std::string::npos) << processor.name;
            EXPECT_THAT(processor.outputs, ::testing::Each(::testing::Pair(::testing::_, ::testing::SizeIs(40))));
        }
    });
}

TEST_F(LoaderCorpus, EveryCommandNamesOnlyInstalledJarsAndKeepsTheClientOutOfTheModules)
{
    const auto libraries = folder / "libraries";
    for_each_installer([&](const LoaderInstallPlan& plan) {
        std::set<std::string> installed;
        for (const auto& library : list_install_libraries(plan, libraries))
            installed.insert(library.file.path().string());

        // The merge and the command take their default platform here; the next test goes through
        // SYSTEMS.
        const auto merged = merge_manifest(game_version(plan.minecraft_version), plan.version_manifest);
        const auto parts = find_useful_part_in_specific_version_manifest(merged);
        const auto client = plan.minecraft_version + ".jar";
        const auto command =
            generate_launch_command(mappings_for(plan, libraries, client), parts.main_class, "java", parts.full_args());

        EXPECT_THAT(command, Not(Contains(HasSubstr("${"))));
        EXPECT_THAT(command, Contains(text_at(plan.version_manifest, "mainClass")).Times(1));
        for (const auto* word : {"-cp", "--accessToken"})
            EXPECT_THAT(command, Contains(word).Times(1));
        for (const auto& word : command) {
            // Split at commas, the first piece keeps "-DignoreList=" in front, so the client jar
            // is found only as a later entry.
            if (word.starts_with("-DignoreList="))
                EXPECT_THAT(split(word, ','), Contains(client));
            else if (word.starts_with(libraries.string()))
                EXPECT_THAT(split(word, ':'), ::testing::IsSubsetOf(installed));
        }
    });
}

TEST_F(LoaderCorpus, EveryMergeKeepsWhatTheGameNeedsOnEverySystem)
{
    for_each_installer([&](const LoaderInstallPlan& plan) {
        for (const auto& system : SYSTEMS)
            expect_sound_merge(game_version(plan.minecraft_version), plan.version_manifest, system);
    });

    // No installer profile is read for Fabric: its manifest is put together here from an id and
    // the libraries under "common".
    const Json fabric{{"id", "fabric"}, {"libraries", read("fabric/loader-0.19.3.json").at("libraries").at("common")}};
    for (const auto* id : {"1.14 Pre-Release 5", "1.18.2", "1.21.4", "26.2"}) {
        SCOPED_TRACE(id);
        for (const auto& system : SYSTEMS)
            expect_sound_merge(game_version(id), fabric, system);
    }
}

} // namespace
} // namespace brackwood
