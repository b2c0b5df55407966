/*
 * Checks how a loader's version document is merged into the game's document. One group of tests
 * follows the libraries: which of the parent's entries a loader displaces and in what order the
 * rest come out. Another follows the remaining keys, where the loader's values replace the
 * parent's or are added to them. The last tests cover the reading of a loader document alone. Most
 * library results are compared as one line of text, which summary() makes from the merged list.
 */
#include "core_lib/game/mod/mod_core.hpp"
#include "support/expect.hpp"

namespace brackwood {
namespace {

// The g:gl entries cover three cases: a jar for osx only, a plain jar, and an entry that carries
// both a jar and natives. g:asm appears with and without a classifier, since these are separate
// files.
const Json PARENT = parse_json(R"({
    "id": "1.18.2", "type": "release", "mainClass": "Game", "javaVersion": {"majorVersion": 17},
    "arguments": {"game": ["--demo"], "jvm": ["--add-opens", "a"], "default-user-jvm": ["-Xmx2G"]},
    "libraries": [
        {"name": "g:asm:9.1"},
        {"name": "g:asm:9.1:tree"},
        {"name": "g:gl:3.1", "rules": [{"action": "allow", "os": {"name": "osx"}}]},
        {"name": "g:gl:3.2"},
        {"name": "g:gl:3.2", "natives": {"linux": "natives-linux"},
         "downloads": {"artifact": {"path": "gl.jar"}, "classifiers": {"natives-linux": {"path": "gl-natives.jar"}}}}
    ]})");

Json loader_with(const char* libraries)
{
    return {{"id", "modded"}, {"mainClass", "Loader"}, {"libraries", parse_json(libraries)}};
}

/// Each name, with "+" for natives and "-" for no jar.
std::string summary(const Json& libraries)
{
    std::vector<std::string> names;
    for (const auto& library : libraries) {
        // Using at() makes a library without "downloads" throw, so every merged entry must already
        // have the common shape.
        names.push_back(*text_at(library, "name") + (library.contains("natives") ? "+" : "") +
                        (library.at("downloads").contains("artifact") ? "" : "-"));
    }
    return join(names, " ");
}

TEST(Merge, PutsTheLoadersLibrariesFirstAndDisplacesOnlyWhatTheySupply)
{
    const struct {
        const char* libraries;
        const char* merged;
    } cases[]{
        {R"([{"name": "g:new:1"}, {"name": "g:asm:9.0"}, {"name": "g:new:1"}])",
         "g:new:1 g:asm:9.0 g:asm:9.1:tree g:gl:3.1 g:gl:3.2 g:gl:3.2+"},
        {R"([{"name": "g:asm:9.2@zip"}])", "g:asm:9.2@zip g:asm:9.1 g:asm:9.1:tree g:gl:3.1 g:gl:3.2 g:gl:3.2+"},
        {R"([{"name": "g:gl:4"}])", "g:gl:4 g:asm:9.1 g:asm:9.1:tree g:gl:3.2+-"},
        {R"([{"name": "g:gl:4", "natives": {"linux": "n"}, "downloads": {"classifiers": {"n": {"path": "n.jar"}}}},
             {"name": "g:gl:4"}])",
         "g:gl:4 g:gl:4+- g:asm:9.1 g:asm:9.1:tree"},
        {R"([{"name": "g:gl:4", "natives": {"linux": "n"}}])",
         "g:gl:4+- g:asm:9.1 g:asm:9.1:tree g:gl:3.1 g:gl:3.2 g:gl:3.2+"},
        {R"([{"name": "g:asm:9.2", "rules": [{"action": "allow", "os": {"name": "windows"}}]}])",
         "g:asm:9.1 g:asm:9.1:tree g:gl:3.1 g:gl:3.2 g:gl:3.2+"},
    };
    for (const auto& [libraries, merged] : cases) {
        // A fixed platform keeps the results the same on every machine that runs the tests.
        const MergeOptions options{.platform = {"linux", "x86_64", "6"}};
        EXPECT_EQ(summary(merge_necessary_dependencies(PARENT, loader_with(libraries), options)), merged);
    }
}

TEST(Merge, FollowsEachPreference)
{
    // Each side has one higher version: 1.10 beats 1.9 for the loader, and 2 beats 1 for the
    // parent. The loader's surviving entries come first, so the lower preference gives "g:b:1
    // g:a:1.9".
    const Json parent{{"libraries", parse_json(R"([{"name": "g:a:1.9"}, {"name": "g:b:2"}])")}};
    const auto loader = loader_with(R"([{"name": "g:a:1.10"}, {"name": "g:b:1"}])");
    const auto merged = [&](LibraryPreference preference) {
        return summary(merge_necessary_dependencies(parent, loader, {.prefer_libraries_by = preference}));
    };

    EXPECT_EQ(merged(PREFER_MOD_LIBRARY), "g:a:1.10 g:b:1");
    EXPECT_EQ(merged(PREFER_INHERITS_LIBRARY), "g:a:1.9 g:b:2");
    EXPECT_EQ(merged(PREFER_BY_HIGHER_VERSION), "g:a:1.10 g:b:2");
    EXPECT_EQ(merged(PREFER_BY_LOWER_VERSION), "g:b:1 g:a:1.9");
}

TEST(Merge, GivesTheParentTheLoadersIdentityArgumentsAndAddresses)
{
    auto loader = loader_with(R"([{"name": "g:a:1"}, {"name": "g:made:1", "ignoreMissingURL": true}])");
    // The repeated "--add-opens" must survive the merge, because each one belongs to the value
    // after it. "b c" holds a blank and must stay a single argument.
    loader["arguments"]["jvm"] = Json::array({"--add-opens", "b c"});
    loader["forgeInstall"] = {{"loader", "neoforge"}};

    auto merged = merge_manifest(PARENT, loader, {.maven_url = "https://files.example.org"});

    EXPECT_EQ(merged["libraries"][0]["downloads"]["artifact"]["url"], "https://files.example.org/g/a/1/a-1.jar");
    // A library that only the installer can make has no download, so the loader's repository must
    // not be given as its address.
    EXPECT_FALSE(merged["libraries"][1]["downloads"]["artifact"].contains("url"));
    // The libraries were checked above. What remains shows that the parent's id becomes
    // "inheritsFrom" and that "loader" is taken from "forgeInstall".
    merged.erase("libraries");
    EXPECT_PRED2(same_json, merged, parse_json(R"({
        "id": "modded", "type": "release", "mainClass": "Loader", "javaVersion": {"majorVersion": 17},
        "inheritsFrom": "1.18.2", "loader": "neoforge", "forgeInstall": {"loader": "neoforge"},
        "arguments": {"game": ["--demo"], "jvm": ["--add-opens", "a", "--add-opens", "b c"],
                      "default-user-jvm": ["-Xmx2G"]}})"));
}

TEST(Merge, KeepsTheGamesArgumentsWhenTheOldFormIsInvolved)
{
    const Json parent{{"id", "1.7.10"}, {"minecraftArguments", "--username ${name}"}, {"libraries", Json::array()}};
    auto loader = loader_with("[]");
    EXPECT_EQ(merge_manifest(parent, loader)["minecraftArguments"], "--username ${name}");

    // A list cannot be added to a single text, so the game's text is split at its blanks and the
    // loader's arguments follow it.
    loader["arguments"]["game"] = {"--mod"};
    EXPECT_EQ(merge_manifest(parent, loader)["arguments"],
              parse_json(R"({"game": ["--username", "${name}", "--mod"]})"));

    // With a text of its own the loader replaces the game's arguments completely, and the list set
    // above is dropped too.
    loader["minecraftArguments"] = "--tweakClass T";
    const auto replaced = merge_manifest(parent, loader);
    EXPECT_EQ(replaced["minecraftArguments"], "--tweakClass T");
    EXPECT_FALSE(replaced.contains("arguments"));
}

TEST(Merge, RefusesADocumentWithoutLibraries)
{
    EXPECT_THROW(merge_manifest(PARENT, {{"id", "modded"}}), VersionDataKeyNotFoundException);
    EXPECT_THROW(merge_manifest("text", loader_with("[]")), VersionDataKeyNotFoundException);
    // An entry that is not an object only has to throw; the kind of exception is left open.
    EXPECT_THROW(merge_manifest(PARENT, loader_with("[7]")), std::exception);
}

TEST(LoaderDocument, NamesItsLoaderOnlyWithANonEmptyText)
{
    // The top-level name wins, an empty one falls back to "forgeInstall", and values of the wrong
    // type are passed over without an exception.
    EXPECT_EQ(detect_loader_name(parse_json(R"({"loader": "quilt", "forgeInstall": {"loader": "forge"}})")), "quilt");
    EXPECT_EQ(detect_loader_name(parse_json(R"({"loader": "", "forgeInstall": {"loader": "forge"}})")), "forge");
    EXPECT_EQ(detect_loader_name(parse_json(R"({"loader": 3, "forgeInstall": []})")), std::nullopt);
}

TEST(LoaderDocument, IsRefusedWithTheKeyThatIsEmpty)
{
    const auto document = parse_json(R"({"id": "i", "type": "t", "inheritsFrom": "p", "mainClass": "M",
                                         "libraries": [{"name": "g:a:1"}], "minecraftArguments": "--demo"})");
    EXPECT_EQ(find_useful_part_in_mod_version_manifest(document).inherits_from, "p");
    // Empties one key at a time in a fresh copy. clear() keeps the type, so the texts become ""
    // and the libraries an empty list, and both must be refused by name.
    for (const auto& [key, value] : document.items()) {
        auto damaged = document;
        damaged[key].clear();
        EXPECT_THAT(
            error_of<VersionDataKeyNotFoundException>([&] { find_useful_part_in_mod_version_manifest(damaged); }),
            HasSubstr('"' + key + "\"."));
    }
}

} // namespace
} // namespace brackwood
