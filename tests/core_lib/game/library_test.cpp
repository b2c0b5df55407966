/*
 * Checks the rules for game libraries: how a coordinate becomes a path and an address, how
 * versions compare, which systems a library or native suits, and which of several duplicates
 * stays. The functions are called directly on small values built in the tests, with no network or
 * files. Coordinates come first because the later tests build on them: artifact paths, native
 * classifiers and duplicate keys are all read from a coordinate's fields. Errors are compared by
 * text where the message must name the bad value.
 */
#include "core_lib/game/dotted_version.hpp"
#include "core_lib/game/library.hpp"
#include "core_lib/game/libraryx.hpp"
#include "support/expect.hpp"

namespace brackwood {
namespace {

Json libraries_named(const std::vector<std::string>& names)
{
    Json libraries = Json::array();
    for (const auto& name : names)
        libraries.push_back({{"name", name}});
    return libraries;
}

// The records are pointers, so the array they were chosen from must outlive this call. The tests
// keep it in a local variable for that reason.
std::string names_of(const std::vector<const Json*>& records)
{
    std::vector<std::string> names;
    for (const Json* record : records)
        names.push_back(display_text(member(*record, "name")));
    return join(names, " ");
}

TEST(Maven, ACoordinateGivesItsRepositoryPath)
{
    // Blanks around the text are dropped, and an empty classifier or extension falls back to none
    // or to jar. Only the first @ starts the extension, so "1@x@y" has version 1 and extension
    // "x@y".
    const std::pair<const char*, const char*> cases[] = {
        {" a.b:c:1.0 ", "a/b/c/1.0/c-1.0.jar"},
        {"a:c:1:", "a/c/1/c-1.jar"},
        {"a:c:1@", "a/c/1/c-1.jar"},
        {"a:c:1:mappings@tsrg.lzma", "a/c/1/c-1-mappings.tsrg.lzma"},
        {"a:c:1@x@y", "a/c/1/c-1.x@y"},
    };
    for (const auto& [coordinate, path] : cases)
        EXPECT_EQ(parse_maven_coordinate(coordinate).repo_path(), path);

    // A fifth field is refused, and so is an empty field in the middle, although the table above
    // accepts an empty one at the end.
    EXPECT_EQ(error_of<ValueError>([] { parse_maven_coordinate("a:b:c:d:e"); }), "Invalid maven coordinate a:b:c:d:e");
    EXPECT_EQ(error_of<ValueError>([] { parse_maven_coordinate("a::1"); }), "Coordinate key can not be empty: 'a::1'");
}

TEST(Maven, TellsAFilesAddressFromARepositoryRoot)
{
    const auto coordinate = parse_maven_coordinate("a.b:c:1+x");
    // The scheme ignores case, the query and fragment are cut off, a backslash counts as a slash
    // and %2B is read as +. The path itself is case-sensitive. In the fourth case "a" is the host,
    // so the path starts at b and lacks the first folder of the group.
    const std::pair<const char*, bool> cases[] = {
        {"HTTPS://host/maven/a/b/c/1+x/c-1+x.jar?key=1#top", true},
        {R"(http://host/a\b/c/1%2Bx/c-1%2Bx.jar)", true},
        {"https://host/maven/", false},
        {"https://a/b/c/1+x/c-1+x.jar", false},
        {"https://host/A/b/c/1+x/c-1+x.jar", false},
        {"ftp://host/a/b/c/1+x/c-1+x.jar", false},
    };
    for (const auto& [url, complete] : cases)
        EXPECT_EQ(is_complete_maven_url(url, coordinate), complete) << url;
}

TEST(Maven, ReadsVersionsAsThreeNumbers)
{
    // Two numbers fill the places from the right, so "1.5" gives 0, 1, 5, while a fourth number is
    // dropped. A single number gives no version at all.
    EXPECT_EQ(convert_maven_version("1.2.3.4"), (MavenVersion{1, 2, 3}));
    EXPECT_EQ(convert_maven_version("1.5"), (MavenVersion{0, 1, 5}));
    EXPECT_FALSE(convert_maven_version("7"));
    EXPECT_FALSE(convert_maven_version("1.2.x"));

    // The suffix begins right after the third number, so the fourth group stays in it with its
    // dot.
    const auto [base, suffix] = convert_maven_version_with_extra("1.2.3.4-beta");
    EXPECT_EQ(base, (MavenVersion{1, 2, 3}));
    EXPECT_EQ(suffix, ".4-beta");
}

TEST(DottedVersion, ComparesGroupsOfAnyLengthAsNumbers)
{
    EXPECT_EQ(compare_versions("1.10", "1.9"), 1);
    EXPECT_EQ(compare_versions("1.02", "1.2.0"), 0);
    // These groups do not fit in 64 bits, so a comparison that converted them to a built-in
    // integer would overflow or call them equal.
    EXPECT_EQ(compare_versions("1.99999999999999999999999998", "1.99999999999999999999999999"), -1);
    for (const char* malformed : {"", "1..2", "1.x", "1."})
        EXPECT_THROW(compare_versions(malformed, "1"), ValueError) << malformed;
}

TEST(LibraryRules, TheLastRuleThatAppliesDecides)
{
    // The rules are judged for osx, x86_64 and 10.5.8. An empty list allows, but a list in which
    // no rule applies refuses. The version is a pattern searched for inside the text: "\.5\.\d$"
    // finds ".5.8". In the last case the broken pattern "(" makes its rule not apply and the
    // unknown action "forbid" changes nothing, so the first "allow" stands.
    const std::pair<const char*, bool> cases[] = {
        {"[]", true},
        {R"([{"action": "allow", "os": {"name": "linux"}}])", false},
        {R"([{"action": "allow"}, {"action": "disallow", "os": {"name": "osx"}}])", false},
        {R"([{"action": "disallow", "os": {"name": "osx"}}, {"action": "allow"}])", true},
        {R"([{"action": "allow", "os": {"arch": "x86"}}])", false},
        {R"([{"action": "allow", "os": {"version": "\\.5\\.\\d$"}}])", true},
        {R"([{"action": "allow", "os": {"version": "^11"}}])", false},
        {R"([{"action": "allow"}, {"action": "disallow", "os": {"version": "("}}, {"action": "forbid"}])", true},
    };
    for (const auto& [rules, allowed] : cases)
        EXPECT_EQ(is_library_allowed(parse_json(rules), "osx", "x86_64", "10.5.8"), allowed) << rules;
}

TEST(Natives, AClassifierNamesItsSystemAndArchitecture)
{
    // The third value is the policy: the architecture that a classifier without one stands for, or
    // "universal" for all. An unknown ending such as "-patch" counts as no architecture, so the
    // policy decides. An architecture followed by more text, a missing "natives-" or an added
    // "@jar" refuses the native.
    const std::tuple<const char*, const char*, const char*, bool> cases[] = {
        {"natives-macos", "x86_64", "x86_64", true},
        {"natives-macos", "arm64", "x86_64", false},
        {"natives-macos", "arm64", "universal", true},
        {"natives-macos-aarch_64", "arm64", "x86_64", true},
        {"natives-macos-arm64@jar", "arm64", "x86_64", false},
        {"natives-macos@jar", "x86_64", "universal", false},
        {"natives-macos-patch", "x86_64", "x86_64", true},
        {"natives-macos-patch", "arm64", "x86_64", false},
        {"natives-linux", "x86_64", "x86_64", false},
        {"natives-macos-x86_64-debug", "x86_64", "x86_64", false},
        {"macos-x86_64", "x86_64", "x86_64", false},
    };
    for (const auto& [classifier, arch, policy, allowed] : cases)
        EXPECT_EQ(is_native_allowed(fmt::format("a:b:1:{}", classifier), "macos", arch, policy), allowed)
            << classifier << " on " << arch;
}

TEST(Natives, ALegacyClassifierComesFromTheMapOrElseFromItsKey)
{
    // The map is tried first, with ${arch} replaced by 32 for x86 and 64 for x86_64. For linux it
    // names "natives-gone", which the classifiers lack, so the keys are searched without regard to
    // case and "natives-Linux" is found. That key names no architecture, so arm64 gets it only
    // under "universal".
    const Json natives{{"windows", "natives-windows-${arch}"}, {"linux", "natives-gone"}};
    const Json classifiers = parse_json(R"({"sources": {"size": 1}, "natives-windows-32": {"size": 2},
                                            "natives-windows-64": {"size": 3}, "natives-Linux": {"size": 4}})");
    const auto choice = [&](const char* system, const char* arch, const char* policy = DEFAULT_ARCH_POLICY) {
        const auto native = is_legacy_native_allowed(natives, classifiers, system, arch, policy);
        return native ? native->classifier : "none";
    };
    EXPECT_EQ(choice("windows", "x86"), "natives-windows-32");
    EXPECT_EQ(choice("windows", "x86_64"), "natives-windows-64");
    EXPECT_EQ(choice("windows", "arm64"), "none");
    EXPECT_EQ(choice("linux", "x86_64"), "natives-Linux");
    EXPECT_EQ(choice("linux", "arm64"), "none");
    EXPECT_EQ(choice("linux", "arm64", "universal"), "natives-Linux");
    EXPECT_EQ(error_of<ValueError>([&] { choice("windows", "x86", "any"); }), "Unsupported considered_non_arch: 'any'");
}

TEST(Artifact, GetsAPathAndAnAddressWhenItHasNone)
{
    // The coordinate has no classifier, so the one in relative_args is added to the file name. An
    // empty path counts as missing, and the slashes that end the endpoint are reduced to one.
    const ArtifactOptions options{.libraries_endpoint = "https://host//",
                                  .extra = {{"flatten", true}},
                                  .relative_args = {.extra = "natives-osx"}};
    EXPECT_EQ(generate_formatted_artifact_with_name("a:b:1", {{"path", ""}}, options),
              (Json{{"path", "a/b/1/b-1-natives-osx.jar"},
                    {"name", "a:b:1"},
                    {"url", "https://host/a/b/1/b-1-natives-osx.jar"},
                    {"flatten", true}}));
    // A name without a version gives an empty result here instead of an exception.
    EXPECT_FALSE(generate_formatted_artifact_with_name("a:b", Json::object()));
}

TEST(Artifact, TheFirstOfTwoDuplicatesStays)
{
    // By path, b repeats a's "1", and d repeats c because two missing paths count as equal. With
    // ignore_null the entries without a path are left out altogether.
    const Json artifacts = parse_json(R"([{"name": "a", "path": "1"}, {"name": "b", "path": "1"},
                                          {"name": "a", "path": "2"}, {"name": "c"}, {"name": "d"}])");
    EXPECT_EQ(names_of(remove_duplicate_artifacts(artifacts)), "a a c");
    EXPECT_EQ(names_of(remove_duplicate_artifacts(artifacts, {.ignore_null = true})), "a a");
    EXPECT_EQ(names_of(remove_duplicate_artifacts(artifacts, {.compare_by_name = true})), "a b c d");
}

TEST(Normalize, GivesALoadersLibraryTheGamesShape)
{
    // The result is a copy, since the normalized document is a temporary. Reading a missing key
    // with operator[] adds a null, so a comparison with Json() means that there is no artifact.
    const auto artifact = [](const Json& library, const NormalizeOptions& options = {}) {
        return normalize_library_to_common_struct(library, options)["downloads"]["artifact"];
    };
    const char* path = "a/b/1/b-1.jar";
    EXPECT_EQ(artifact({{"name", "a:b:1"}, {"url", "https://host"}, {"sha1", "abc"}}),
              (Json{{"path", path}, {"url", "https://host/a/b/1/b-1.jar"}, {"sha1", "abc"}}));
    EXPECT_EQ(artifact({{"name", "a:b:1"}, {"url", "https://host/x/a/b/1/b-1.jar"}})["url"],
              "https://host/x/a/b/1/b-1.jar");
    // A "downloads" that is not an object is treated as absent, and the default endpoint supplies
    // the address.
    EXPECT_EQ(artifact({{"name", "a:b:1"}, {"downloads", 7}})["url"], MOJANG_LIBRARIES_ENDPOINT + std::string(path));
    EXPECT_EQ(artifact({{"name", "a:b:1"}}, {.ignore_missing_url = true}), (Json{{"path", path}}));
    EXPECT_EQ(artifact({{"name", "a:b:1"}, {"natives", {{"osx", "natives-osx"}}}}), Json());

    EXPECT_EQ(error_of<DependencyException>([&] {
                  artifact({{"name", "a:b:1"}}, {.default_maven_url = ""});
              }),
              "No download source for library 'a:b:1'.");
    EXPECT_THROW(artifact(Json::object()), VersionDataKeyNotFoundException);
}

TEST(Deduplicate, ThePreferenceChoosesAndTheFirstPositionIsKept)
{
    // The key is group, name, classifier and extension without the version, so ":c" and "@zip"
    // stand apart from the four plain entries. The winner takes the place of the first of its
    // group: 1.10 stood third but comes out first. PREFER_MOD_LIBRARY takes the last one, 1.5.
    const Json libraries = libraries_named({"a:b:1.9", "a:b:1:c", "a:b:1.10", "a:b:1@zip", "a:b:1.2", "a:b:1.5"});
    EXPECT_EQ(names_of(deduplicate_libraries(libraries, PREFER_BY_HIGHER_VERSION)), "a:b:1.10 a:b:1:c a:b:1@zip");
    EXPECT_EQ(names_of(deduplicate_libraries(libraries, PREFER_BY_LOWER_VERSION)), "a:b:1.2 a:b:1:c a:b:1@zip");
    EXPECT_EQ(names_of(deduplicate_libraries(libraries, PREFER_MOD_LIBRARY)), "a:b:1.5 a:b:1:c a:b:1@zip");

    // The two equal versions pass without being ordered. Only the third entry forces a comparison,
    // and "1.0-beta" is not a dotted number, so the message names that pair.
    const Json suffixed = libraries_named({"a:b:1.0-beta", "a:b:1.0-beta", "a:b:1.0"});
    EXPECT_THAT(error_of<DependencyException>([&] { deduplicate_libraries(suffixed, PREFER_BY_HIGHER_VERSION); }),
                HasSubstr("'1.0-beta' and '1.0'"));
}

} // namespace
} // namespace brackwood
