/*
 * Checks how a Java version is parsed, how it is read from an executable and how installations are
 * found. Small shell scripts in a temporary folder play the runtimes, so their output and exit
 * code are under the test's control. The search also meets the machine's real JDK, which the tests
 * either look for or filter out by major version.
 */
#include "core_lib/runtime/java.hpp"

#include "support/expect.hpp"
#include "support/fake_runtimes.hpp"

namespace brackwood {
namespace {

using ::testing::StartsWith;

class Java : public ::testing::Test {
protected:
    // Writes body as a shell script that its owner may execute and returns its path. Parent
    // folders in name may be new, as in more/broken/bin/java.
    fs::path script(const fs::path& name, const std::string& body) const
    {
        const auto path = write_file(folder / name, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    TempDir folder;
};

TEST(JavaMajorVersion, IsTheLeadingNumberAfterAnyOnePoint)
{
    // A leading "1." is dropped only when a number follows: "1.8.0_51" gives 8 and "1.0" gives 0,
    // but "1.x" falls back to 1. A sign, no digits or a number too large for int gives no value
    // rather than an exception.
    const std::map<std::string, std::optional<int>> cases{
        {"1.8.0_51", 8}, {"8u51", 8}, {"17.0.8", 17}, {"17-ea", 17}, {"21", 21}, {"10.0.2", 10},
        {"1.x", 1},      {"1.0", 0},  {"abc", {}},    {"", {}},      {"-8", {}}, {"99999999999999999999", {}}};
    for (const auto& [text, major] : cases)
        EXPECT_EQ(java_major_version(text), major) << text;
}

TEST_F(Java, ReadsTheVersionFromEitherStreamAmongOtherOutput)
{
    const auto old = get_java_version(write_fake_java(folder / "old", "1.8.0_381"));
    EXPECT_EQ(old.major, 8);
    EXPECT_EQ(old.raw, "1.8.0_381");

    // The first stream holds a byte that is not valid UTF-8 and an empty quoted version. Neither
    // may stop the search before it reaches the real version on the other stream.
    const auto noisy = script("noisy", R"(printf 'Picked up \377 version ""\n' >&2; echo 'java version "1.8.0_381"')");
    EXPECT_EQ(get_java_version(noisy).major, 8);
}

TEST_F(Java, SaysWhyAnExecutableGivesNoVersion)
{
    EXPECT_EQ(error_of<JavaRuntimeParseException>([&] { get_java_version(script("silent", "")); }),
              "Unable to parse Java version:\n\n");
    EXPECT_EQ(error_of<JavaRuntimeException>([&] { get_java_version(script("broken", "echo no heap >&2; exit 1")); }),
              "Unable to run Java runtime: no heap\n");
    EXPECT_THAT(error_of<JavaRuntimeException>([&] { get_java_version(folder / "missing"); }),
                StartsWith("An error occurred while executing Java runtime: "));

    // The part that names the major version must be a number all through, or the probe fails outright.
    const std::pair<const char*, const char*> unnumbered[] = {
        {"17-ea", "'17-ea'"}, {"1.x", "'x'"}, {"1.", "''"}, {"internal", "'internal'"}};
    for (const auto& [version, part] : unnumbered)
        EXPECT_EQ(error_of<ValueError>([&] { get_java_version(write_fake_java(folder / "odd", version)); }),
                  std::string("Invalid decimal number: ") + part);
}

TEST_F(Java, FindsTheMachinesRealJdkOnce)
{
    const auto found = find_java_installations().installations;

    // ASSERT ends the test when the JDK is absent, so the iterator dereferenced next is valid.
    ASSERT_EQ(std::ranges::count(found, real_java(), &JavaInstallation::executable), 1);
    const auto& jdk = *std::ranges::find(found, real_java(), &JavaInstallation::executable);
    EXPECT_GE(jdk.major, 11);
    EXPECT_THAT(read_file(jdk.home_dir / "release"), HasSubstr("JAVA_VERSION=\"" + jdk.raw + "\""));
}

TEST_F(Java, SearchesPathThenJavaHomeThenPatternsAndListsTheNewestFirst)
{
    const auto on_path = write_fake_java(folder / "linked/bin/java", "70.0.1");
    const auto in_home = write_fake_java(folder / "home/bin/java", "70.0.2");
    const auto newest = write_fake_java(folder / "more/jdk 71/bin/java", "71");
    const auto ancient = write_fake_java(folder / "more/ancient/bin/java", "1.0");
    const auto early = write_fake_java(folder / "more/early/bin/java", "73-ea");
    const auto broken = script("more/broken/bin/java", "exit 1");
    // Would sort first with major 72, so its absence below shows that the wildcard skips names
    // starting with a dot.
    write_fake_java(folder / "more/.hidden/bin/java", "72");
    fs::create_directory(folder / "path");
    fs::create_symlink(on_path, folder / "path/java");
    const ScopedVariable path("PATH", (folder / "path").string());
    const ScopedVariable home("JAVA_HOME", (folder / "home").string());

    const LogRecorder log;
    // on_path is reachable both through the symlink on PATH and as a pattern of its own, yet must
    // be listed once, under its resolved path.
    const auto search = find_java_installations({(folder / "more/*/bin/java").string(), on_path.string()});

    std::vector<fs::path> executables;
    for (const auto& installation : search.installations) {
        // Majors of 70 and up belong to the fakes, which keeps real installations out of the
        // comparison.
        if (installation.major >= 70)
            executables.push_back(installation.executable);
    }
    // Sorting looks at the major alone: 70.0.1 stays ahead of 70.0.2 because PATH is searched
    // before JAVA_HOME.
    EXPECT_THAT(executables, ElementsAre(newest, on_path, in_home));
    // A major of 0, a failing script and an unparsable version are reported here without ending
    // the search.
    EXPECT_THAT(search.errors, ::testing::IsSupersetOf({ancient, broken, early}));
    EXPECT_THAT(log.text(), HasSubstr("ERROR: Unhandled exception: Invalid decimal number: '73-ea' (For path: " +
                                      early.string() + ")"));
}

} // namespace
} // namespace brackwood
