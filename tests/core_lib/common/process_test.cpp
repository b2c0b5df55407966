#include "core_lib/common/process.hpp"

#include "core_lib/platform/windows_command_line.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"

#include <csignal>

namespace brackwood {
namespace {

TEST(ChildProcess, RunsInItsFolderWithSeparateStreams)
{
    const TempDir folder;
    const auto done = run_process({"sh", "-c", R"(pwd; printf '%s\r\n\377' "$0" >&2; exit 3)", "two words"},
                                  {.working_dir = folder.path()});
    EXPECT_EQ(done.exit_code, 3);
    EXPECT_EQ(done.output, folder.path().string() + "\n");
    EXPECT_EQ(done.error, "two words\n\uFFFD");
    EXPECT_THROW(run_process({"/nonexistent"}), std::system_error);
    EXPECT_THROW(run_process({"sleep", "60"}, {.timeout = 50ms}), ProcessTimeout);
}

TEST(ChildProcess, OutlivesItsHandleAndSharesNoPipes)
{
    const auto first = spawn_process({"sleep", "60"});
    EXPECT_EQ(run_process({"ls", "/proc/self/fd"}).output, "0\n1\n2\n3\n");
    first->kill();
    EXPECT_EQ(wait_for_exit(*first), -SIGKILL);

    const TempDir folder;
    spawn_process({"sh", "-c", "sleep 0.2; touch alive"}, {.working_dir = folder.path()});
    EXPECT_TRUE(wait_until([&] { return path_exists(folder / "alive"); }));
}

TEST(LineSplitting, JoinsCharactersAndLineEndingsAcrossReads)
{
    LineSplitter splitter;
    EXPECT_THAT(splitter.feed("a\rb\r"), ElementsAre("a\n", "b\n"));
    EXPECT_THAT(splitter.feed("\n\xe5\x90"), IsEmpty());
    EXPECT_THAT(splitter.feed("\x8d\n\nrest"), ElementsAre("名\n", "\n"));
    EXPECT_EQ(splitter.finish(), "rest");
}

TEST(WindowsCommandLine, QuotesEachWordSoThatItComesBackWhole)
{
    EXPECT_EQ(windows_command_line({R"(C:\a\java.exe)", "", R"(C:\my game\)", R"(say \"hi")"}),
              R"(C:\a\java.exe "" "C:\my game\\" "say \\\"hi\"")");
}

} // namespace
} // namespace brackwood
