/*
 * Checks how child processes are run and spawned, how their output is split into lines, and how a
 * Windows command line is quoted. The process tests start real POSIX commands and look at exit
 * codes, streams and open descriptors. The splitting tests feed a LineSplitter in pieces, as reads
 * from a pipe would arrive, and call finish for what is left. The largest of them conceals the
 * resulting lines one by one to show that no cut went through a token.
 */
#include "core_lib/common/process.hpp"

#include "core_lib/common/text.hpp"

#include "core_lib/platform/windows_command_line.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"

#include <csignal>

namespace brackwood {
namespace {

TEST(ChildProcess, RunsInItsFolderWithSeparateStreams)
{
    const TempDir folder;
    // The word after the script becomes $0, which shows that its space survives. On the error
    // stream CRLF turns into a bare newline, and the stray byte 0xFF, which is not valid UTF-8,
    // into U+FFFD.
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
    // Descriptor 3 is the directory that ls itself opens; a pipe inherited from the first child
    // would add another number.
    EXPECT_EQ(run_process({"ls", "/proc/self/fd"}).output, "0\n1\n2\n3\n");
    first->kill();
    EXPECT_EQ(wait_for_exit(*first), -SIGKILL);

    const TempDir folder;
    // The returned handle is dropped at the end of this statement, and the sleep puts the touch
    // after that, so the file shows that the child went on without it.
    spawn_process({"sh", "-c", "sleep 0.2; touch alive"}, {.working_dir = folder.path()});
    EXPECT_TRUE(wait_until([&] { return path_exists(folder / "alive"); }));
}

TEST(LineSplitting, JoinsCharactersAndLineEndingsAcrossReads)
{
    LineSplitter splitter;
    // A carriage return ends its line at once, even as the last byte of a read. The newline that
    // opens the next read is then the second half of that ending and must not yield an empty line.
    EXPECT_THAT(splitter.feed("a\rb\r"), ElementsAre("a\n", "b\n"));
    EXPECT_THAT(splitter.feed("\n\xe5\x90"), IsEmpty());
    EXPECT_THAT(splitter.feed("\x8d\n\nrest"), ElementsAre("名\n", "\n"));
    EXPECT_EQ(splitter.finish(), "rest");
}

TEST(LineSplitting, NeverPartsTheTokenThatTheLinesWillBeConcealedOf)
{
    constexpr std::size_t cut = std::size_t{1024} * 1024;
    // The second ends as it begins, so that two of it may overlap: "eyJ.s3cret.eyJ.s3cret.eyJ".
    for (const std::string token : {"eyJhbGciOiJIUzI1NiJ9.s3cret.Zm9v", "eyJhbGciOiJIUzI1NiJ9.s3cret.eyJhbGc"}) {
        const auto concealed = [&](std::string_view text) { return conceal(text, {{token, "<token>"}}); };
        const auto split_in_reads = [&](const std::string& stream) {
            LineSplitter splitter(token);
            std::vector<std::string> lines;
            // 4093 is no divisor of the cut and leaves 1 when divided by 3, so reads also end
            // inside the three-byte filler.
            for (std::size_t begin = 0; begin < stream.size(); begin += 4093)
                std::ranges::move(splitter.feed(std::string_view(stream).substr(begin, 4093)),
                                  std::back_inserter(lines));
            if (auto rest = splitter.finish())
                lines.push_back(*std::move(rest));
            return lines;
        };
        const auto overlapping = token + token.substr(7);

        // The token, or two that overlap, straddles the cut by each amount, begins a long line, or ends one; after a
        // filler of one byte or of three, which the cut does not part either.
        std::vector<std::string> streams;
        for (const std::string filler : {"x", "遊"}) {
            const auto prefix = [&](std::size_t bytes) {
                std::string text;
                while (text.size() + filler.size() <= bytes)
                    text += filler;
                return text;
            };
            for (const auto& secret : {token, overlapping}) {
                // With 0 the secret ends at the cut, with its full size it begins there, and the
                // amounts between put the cut inside it. The three-byte filler may shift this by
                // up to two bytes.
                for (const std::size_t past : {0UL, 1UL, 7UL, secret.size() / 2, secret.size() - 1, secret.size()})
                    streams.push_back(prefix(cut + past - secret.size()) + secret + filler + "\n");
            }
            streams.push_back(token + prefix(cut * 2) + "\n");
            streams.push_back(prefix(cut - token.size()) + token + "\n" + prefix(cut * 2 - token.size()) + token);
        }
        for (const auto& stream : streams) {
            auto lines = split_in_reads(stream);
            std::string joined;
            // Concealing line by line is the point: a token parted between two lines would match
            // in neither, and its halves would show in the joined text.
            for (const auto& line : lines)
                joined += concealed(line.ends_with('\n') ? line.substr(0, line.size() - 1) : line);
            EXPECT_TRUE(joined == concealed(replace_all(stream, "\n", ""))) << "A piece of the token shows.";
            // Guards against a splitter that passes by not cutting: a line of two cuts and a token
            // gives a quotient of 1, so at least two pieces are needed.
            EXPECT_GT(lines.size(), stream.size() / (cut + overlapping.size()));
        }
    }

    // A stream that keeps looking like the start of the token is still cut, a little early.
    const std::string like = std::string(40, 'a') + "b";
    LineSplitter splitter(like);
    // The last 40 letters could be the start of the token at any moment, so the first piece ends
    // 39 bytes short of the cut.
    const auto lines = splitter.feed(std::string(cut * 3, 'a'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.front().size(), cut - 40 + 1);
}

TEST(WindowsCommandLine, QuotesEachWordSoThatItComesBackWhole)
{
    // Backslashes are doubled only where a quote follows, be it one of the word's own or the
    // closing one; those inside the unquoted path stay single. An empty word needs quotes, or it
    // would vanish.
    EXPECT_EQ(windows_command_line({R"(C:\a\java.exe)", "", R"(C:\my game\)", R"(say \"hi")"}),
              R"(C:\a\java.exe "" "C:\my game\\" "say \\\"hi\"")");
}

} // namespace
} // namespace brackwood
