/*
 * Runs two processes that save the same two documents at once, while the test reads both files in
 * a loop and counts the reads that do not parse. Both documents are written before the writers
 * start, so the first read finds them.
 */
#include "core_lib/common/process.hpp"
#include "core_lib/game/profile.hpp"
#include "support/expect.hpp"
#include "support/fake_sign_in.hpp"

namespace brackwood {
namespace {

constexpr int RENAMES = 300;

std::string output_of(Process& process)
{
    std::string output;
    // Ends when there is no chunk or an empty one, so a silent process can't hold the test up.
    while (const auto chunk = process.read(Process::Stream::Output, 100ms)) {
        if (chunk->empty())
            break;
        output += *chunk;
    }
    return output;
}

// Two programs that save the same documents, as two launchers on one work directory once did, each renaming a profile
// and an account over and over. Whichever wins, a reader only ever finds a whole document.
TEST(MeetingWriters, NeverPublishADocumentThatDoesNotParse)
{
    const TempDir folder;
    write_accounts_file(folder.path());
    auto profiles = profile_document::get_profile_sample();
    profile_document::create_profile(profiles, {.version_id = "1.21", .version_type = "custom", .name = "0"});
    write_file(folder / "launcher_profiles.json", dump_json(profiles));

    std::vector<std::shared_ptr<Process>> writers;
    for (const char* label : {"A", "B"})
        writers.push_back(spawn_process(
            {(build_dir() / "document_saver").string(), folder.path().string(), label, std::to_string(RENAMES)},
            {.merge_error = true}));
    const auto writing = [&] {
        // poll() holds no value while the process runs. An exit code of 0 is a value, so a clean
        // exit counts as finished.
        return std::ranges::any_of(writers, [](const auto& writer) { return !writer->poll(); });
    };

    int reads = 0;
    int torn = 0;
    while (writing()) {
        for (const char* name : {"launcher_profiles.json", "accounts.json"}) {
            const auto text = read_file(folder / name);
            ++reads;
            try {
                parse_json(text);
            } catch (const std::exception&) {
                // Counted and not failed at once, so the line printed below gives the full tally.
                ++torn;
            }
        }
    }

    fmt::print("{} renames in each of 2 writers, {} reads, {} torn\n", RENAMES, reads, torn);
    // The output is read only if the exit code is wrong, as a passing expectation doesn't evaluate
    // its message.
    for (const auto& writer : writers)
        EXPECT_EQ(writer->poll(), 0) << output_of(*writer);
    EXPECT_EQ(torn, 0);
    // Demands more than 600 reads; with fewer, the reader would hardly have met the writers at
    // work.
    EXPECT_GT(reads, 2 * RENAMES);
    EXPECT_THAT(files_under(folder.path()), ElementsAre("accounts.json", "accounts.json.bak", "launcher_profiles.json",
                                                        "launcher_profiles.json.bak"));
}

} // namespace
} // namespace brackwood
