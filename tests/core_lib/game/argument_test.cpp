/*
 * Checks how a launch command is put together from a version's arguments: splitting into words,
 * rules by feature and system, placeholders, and the final order of the words. The helpers pass a
 * fixed Debian platform, so results do not depend on the machine that runs the tests. Later tests
 * change the mappings or options and compare the whole command, or the error that names what is
 * missing.
 */
#include "core_lib/game/argument.hpp"
#include "support/expect.hpp"

namespace brackwood {
namespace {

const PlatformInfo DEBIAN{"linux", "x86_64", "6.1.0-18-amd64"};
const ArgumentMappings MAPPINGS{.game_directory = "/my games", .natives_directory = "/n", .classpath = "a.jar"};

// Wraps the conditions in a single allow rule. The 7 before it is no rule object and must neither
// fail the check nor sway the answer.
bool allows(const std::string& conditions, const FeatureMap& features = {})
{
    const auto argument = parse_json(R"({"rules": [7, {"action": "allow", )" + conditions + "}]}");
    return is_argument_allowed(argument, features, DEBIAN);
}

Words command(const Json& full_args, const CommandOptions& options = {}, const ArgumentMappings& mappings = MAPPINGS)
{
    return generate_launch_command(mappings, "Main", "java", full_args, options, DEBIAN);
}

TEST(ShellWords, FollowsTheQuotingOfAPosixShell)
{
    const std::pair<const char*, Words> cases[] = {
        {" \t", {}},
        {"a  b\n#c", {"a", "b", "#c"}},
        {R"(-Dx="a b"'c "d' '')", {R"(-Dx=a bc "d)", ""}},
        {R"(C:\a\ b "C:\a\\b\"" 'C:\\a')", {"C:a b", R"(C:\a\b")", R"(C:\\a)"}},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(split_shell_words(text), words);
    // The second text ends in an escaped quote, so its opening quote is still unclosed; the third
    // has nothing after its backslash.
    for (const char* malformed : {"a 'b", R"("a\")", "a\\"})
        EXPECT_THROW(split_shell_words(malformed), ValueError) << malformed;
}

TEST(ArgumentRules, AFeatureThatIsNotListedIsOff)
{
    EXPECT_FALSE(allows(R"("features": {"is_demo_user": true})"));
    EXPECT_TRUE(allows(R"("features": {"is_demo_user": false})"));
    EXPECT_TRUE(allows(R"("features": {"is_demo_user": true})", {{"is_demo_user", true}}));
    // A rule needs all its features to match; the one that is given does not make up for the
    // other.
    EXPECT_FALSE(allows(R"("features": {"is_demo_user": true, "other": true})", {{"is_demo_user", true}}));
}

TEST(ArgumentRules, ARangeIsComparedWithTheLeadingDigitsOfAKernelRelease)
{
    // The release counts as 6.1.0, and both ends of a range are included.
    EXPECT_TRUE(allows(R"("os": {"versionRange": {"min": "6.1", "max": "6.1.0"}})"));
    EXPECT_FALSE(allows(R"("os": {"versionRange": {"min": "6.1.1"}})"));
    // The long part does not fit a 64-bit integer, yet it must not make the comparison fail: 6 is
    // already above 5.
    EXPECT_FALSE(allows(R"("os": {"versionRange": {"max": "5.99999999999999999999999"}})"));
    EXPECT_EQ(error_of<LauncherException>([] { allows(R"("os": {"versionRange": {"min": "6.x"}})"); }),
              "Unable to compare versions: SYS_VER: 6.1.0-18-amd64 MIN: 6.x MAX: None");
}

TEST(Placeholders, AreFilledInOnePassAndLeftWhenTheyHaveNoValue)
{
    // The value of a looks like a placeholder itself, to show that inserted text is not searched
    // again. An empty text is a value and replaces its placeholder, while a null leaves it
    // standing.
    const Json values{{"a", "${b}"}, {"b", 720}, {"empty", ""}, {"none", nullptr}};
    // In ${x${b}} the inner placeholder is filled, and the ${x720} that results is not looked up.
    EXPECT_EQ(replace_placeholders("${a}|${b}${empty}|${none}|${c}|${}|${x${b}}|${", values),
              "${b}|720|${none}|${c}|${}|${x720}|${");
    EXPECT_EQ(error_of<ArgumentValueError>([&] { replace_placeholders("${none}", values, true); }),
              "Argument placeholder has no value: none");
    EXPECT_EQ(error_of<ArgumentValueError>([&] { replace_placeholders("${c}", values, true); }),
              "Argument placeholder unknown: c");
}

TEST(LaunchCommand, AnOldVersionGetsTheNativesAndTheClassPath)
{
    // A plain string is split into words before the placeholders are filled, so the space in /my
    // games does not part the folder. The user's own words are taken literally, hence the
    // ${classpath} that remains.
    EXPECT_THAT(command("${auth_player_name} --gameDir ${game_directory}", {.user_jvm_args = Words{"${classpath}"}}),
                ElementsAre("java", "-Djava.library.path=/n", "-cp", "a.jar", "${classpath}", "Main", "Player",
                            "--gameDir", "/my games"));
    EXPECT_THAT(error_of<ArgumentValueError>([] { command("x", {}, {.classpath = "a.jar"}); }),
                HasSubstr("natives_directory"));
    EXPECT_THAT(error_of<ArgumentValueError>([] { command("x", {}, {.natives_directory = "/n"}); }),
                HasSubstr("classpath"));
}

TEST(LaunchCommand, TheUsersJvmWordsReplaceTheVersionsDefaults)
{
    // The entry for osx has no value, but its rule excludes it on this system. The spaces inside
    // -Dloader stay, since entries of a list are not split into words.
    const Json arguments = parse_json(R"({
        "default-user-jvm": [{"value": ["-Xmx4G"]}],
        "jvm": ["-Djava.library.path=${natives_directory}/java", "-Dloader= two words ", "-cp", "${classpath}",
                {"rules": [{"action": "allow", "os": {"name": "osx"}}]}],
        "game": [{"value": ["--port", 25565]}]})");
    Words expected{"java",
                   "-Xmx4G",
                   "-Djava.library.path=/n/java",
                   "-Dloader= two words ",
                   "-cp",
                   "a.jar",
                   "-Dextra",
                   "Main",
                   "--port",
                   "25565",
                   "--extra"};
    CommandOptions options{.extra_jvm_args = {"-Dextra"}, .extra_game_args = {"--extra"}};
    EXPECT_EQ(command(arguments, options), expected);

    // An empty list still counts as given and removes the defaults; an unset option, as above,
    // keeps them.
    options.user_jvm_args = Words{};
    std::erase(expected, "-Xmx4G");
    EXPECT_EQ(command(arguments, options), expected);
}

TEST(LaunchCommand, ASystemOnTheBorderOfTwoRangesGetsOneGarbageCollector)
{
    // 6.1 equals 6.1.0, so both ranges match. Java refuses to start with two collectors selected,
    // so just the later entry is kept, together with its companion option.
    const Json arguments = parse_json(R"({"default-user-jvm": [
        {"rules": [{"action": "allow", "os": {"versionRange": {"min": "6.1"}}}], "value": "-XX:+UseZGC"},
        {"rules": [{"action": "allow", "os": {"versionRange": {"max": "6.1"}}}],
         "value": ["-XX:+UseG1GC", "-XX:G1ReservePercent=20"]}]})");
    EXPECT_THAT(command(arguments), ElementsAre("java", "-Djava.library.path=/n", "-cp", "a.jar", "-XX:+UseG1GC",
                                                "-XX:G1ReservePercent=20", "Main"));
}

TEST(LaunchCommand, TheClientJarJoinsALoadersIgnoreList)
{
    auto mappings = MAPPINGS;
    mappings.client_jar_name = "1.20.1.jar";
    // The first list loses its blank item and gains the jar at the end. The second ends in 1.20.1,
    // with which the jar's name begins, and stays as it is, blank included.
    const Json arguments{{"jvm", {"-DignoreList=asm,,forge-", "-DignoreList=asm,,1.20.1"}}};
    EXPECT_THAT(command(arguments, {}, mappings),
                testing::IsSupersetOf({"-DignoreList=asm,forge-,1.20.1.jar", "-DignoreList=asm,,1.20.1"}));
}

TEST(LaunchCommand, AFeatureNeedsItsPlaceholders)
{
    const auto with_resolution = [](std::optional<std::pair<int, int>> resolution) {
        auto mappings = MAPPINGS;
        mappings.resolution = resolution;
        return command("${resolution_width}x${resolution_height}", {.features = {{"has_custom_resolution", true}}},
                       mappings);
    };
    EXPECT_EQ(with_resolution({{1280, 720}}).back(), "1280x720");
    EXPECT_EQ(error_of<ArgumentValueError>([&] { with_resolution({}); }),
              "Feature has_custom_resolution requires placeholder resolution_width.");
    // A zero is treated like a missing value, whereas a negative number gets an error of its own.
    EXPECT_EQ(error_of<ArgumentValueError>([&] {
                  with_resolution({{1280, 0}});
              }),
              "Feature has_custom_resolution requires placeholder resolution_height.");
    EXPECT_EQ(error_of<ArgumentValueError>([&] {
                  with_resolution({{-1, 720}});
              }),
              "resolution_width must be a positive integer.");
}

TEST(ArgumentDetails, AnOptionFollowedByAnotherIsAFlag)
{
    // The option --demo is a flag because another option follows. A bare -- counts as a value, so
    // --width before it is not a flag.
    EXPECT_EQ(generate_argument_details(parse_json(R"(["--demo", "--width", "--", {"value": "x"}])")), parse_json(R"([
        {"value": "--demo", "type": "argument", "dataType": "string", "isFlag": true},
        {"value": "--width", "type": "argument", "dataType": "string"},
        {"value": "--", "type": "value"},
        {"value": "x", "type": "argument", "dataType": "dictionary", "dictValue": {"value": "x"}}])"));
    EXPECT_THROW(generate_argument_details(parse_json(R"([{"value": []}])")), ValueError);
}

} // namespace
} // namespace brackwood
