#include "core_lib/common/download.hpp"

#include "core_lib/common/disk_room.hpp"
#include "core_lib/common/file_claim.hpp"
#include "core_lib/common/worker.hpp"
#include "support/claim_holder.hpp"
#include "support/expect.hpp"
#include "support/full_disk.hpp"
#include "support/stand_in.hpp"

#include <sys/resource.h>

#include <csignal>
#include <random>
#include <thread>

namespace brackwood {
namespace {

/// Writes to files beyond `bytes` fail while it lives.
class FileSizeLimit {
public:
    // The limit holds for the whole process, so it reaches writes made on other threads too. Keep
    // its scope tight.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        // The default action of SIGXFSZ ends the process. With the signal ignored, a write past
        // the limit fails with EFBIG instead, which the code under test can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Lowers the soft limit and keeps the hard one, since a process without privileges could
        // not raise a lowered hard limit again in the destructor.
        const rlimit limit{bytes, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
};

class Download : public testing::Test {
protected:
    // The old content does not match the digest in `file`, so verify_sha1 stays false until a
    // download has really replaced it.
    Download()
    {
        services.serve(url, body);
        write_file(file.path(), "old");
    }

    // Holds after a failed download: the old bytes are in place, no staged sibling is left and no
    // claim record remains. The list of names is exact, so a test that adds files of its own to
    // the folder cannot use it.
    void expect_old_file_alone() const
    {
        EXPECT_EQ(read_file(file.path()), "old");
        EXPECT_THAT(files_under(folder.path()), ElementsAre("client.jar"));
        EXPECT_THAT(files_under(claims_folder()), IsEmpty());
    }

    // Prepares `count` small files whose body is their own index, so file 7 is served at `url`
    // with 7 appended and holds the text 7. As the digests differ, a body that went to the wrong
    // file would fail its check.
    std::vector<FileObject> serve_batch(int count, std::chrono::milliseconds delay)
    {
        std::vector<FileObject> files;
        for (int i = 0; i < count; ++i) {
            const auto name = std::to_string(i);
            services.reply(url + name, {.body = name, .delay = delay});
            files.emplace_back(folder / "batch" / name, FileSource{.url = url + name, .sha1 = digest_of(name)});
        }
        return files;
    }

    /// Serves at `slow_url` an archive in ten pieces, each larger than what the writer buffers, so that the first is on
    /// the disk at once. Answers the archive.
    std::string serve_slowly(std::chrono::milliseconds drip)
    {
        // Random bytes hardly compress, so the archive stays near 200,000 bytes and a piece near
        // 20,000. The generator has its default seed, which makes the archive the same in each
        // run.
        std::string noise(200'000, '\0');
        std::ranges::generate(noise, std::mt19937());
        auto archive = make_zip({{"a.class", noise}});
        services.reply(slow_url, {.body = archive, .drip = drip});
        return archive;
    }

    // Members are built in this order and destroyed in reverse. `claims` needs `work`, and `file`
    // is made from `folder`, `url` and `body`, so it has to come last.
    StandIn services;
    const TempDir work;
    const ClaimsOf claims{work.path()};
    TempDir folder;
    const std::string url = "https://files.example.org/client.jar";
    const std::string slow_url = "https://files.example.org/slow.jar";
    const std::string body = make_zip({{"a.class", std::string(10'000, 'x')}});
    FileObject file{folder / "client.jar", {.url = url, .sha1 = digest_of(body)}};
};

TEST_F(Download, ReplacesTheFileWithASlowButSteadyBody)
{
    // The pauses of 300 ms stay well within the 2 s of silence allowed below, and the floor of 10
    // bytes a second is low enough for a body of this size in pieces.
    services.reply(url, {.body = body, .drip = 300ms});
    std::vector<double> reports;
    const auto report = [&](const std::string& label, double percent) {
        EXPECT_THAT(label, testing::MatchesRegex(R"(client\.jar\.[a-z0-9]{8})")) << "It names the file being written.";
        EXPECT_TRUE(fs::is_regular_file(folder / label));
        reports.push_back(percent);
        // Runs at each report, the one for 100 percent included, so the new file may take the name
        // only after the last report.
        EXPECT_FALSE(file.verify_sha1()) << "The old file stays until the end.";
    };

    download_file(file,
                  {.progress_callback = report, .timeout = 2s, .slowest = {.bytes_per_second = 10, .window = 1s}});

    EXPECT_TRUE(file.verify_sha1());
    EXPECT_THAT(files_under(folder.path()), ElementsAre("client.jar"));
    ASSERT_GT(reports.size(), 1U);
    EXPECT_TRUE(std::ranges::is_sorted(reports));
    EXPECT_EQ(reports.back(), 100.0);
}

TEST_F(Download, KeepsTheOldFileWhenTheAnswerIsBad)
{
    // The 404 carries the right body, so only its status can refuse it. The 304 lies below 400,
    // and a check for error codes alone would let it through. The redirects show that a scheme
    // refused at first is refused after a hop as well.
    const std::pair<Reply, const char*> cases[] = {
        {{.body = body, .cut_after = 100}, " bytes remaining"},
        {{.status = 304}, "304 Not Modified for url: "},
        {{.status = 404, .body = body}, "404 Not Found"},
        {{.status = 302, .headers = {{"Location", "http://files.example.org/"}}}, "\"http\" not supported"},
        {{.status = 302, .headers = {{"Location", "file:///etc/passwd"}}}, "\"file\" not supported"},
    };
    for (const auto& [reply, reason] : cases) {
        services.reply(url, reply);
        const auto message = error_of<DownloadException>([&] { download_file(file); });
        EXPECT_THAT(message, testing::StartsWith("An error occurred while downloading file " + url + ". "));
        EXPECT_THAT(message, HasSubstr(reason));
        expect_old_file_alone();
    }
}

TEST_F(Download, GivesUpOnSilence)
{
    // The floor on speed is measured over 60 s by default, so within this test it is the 300 ms
    // timeout that has to end the transfer.
    services.reply(url, {.body = body, .stall = true});
    EXPECT_THAT(error_of<DownloadException>([&] { download_file(file, {.timeout = 300ms}); }), HasSubstr("timed out"));
    expect_old_file_alone();
}

TEST_F(Download, RefusesAnUntrustedCertificateAndOtherSchemes)
{
    const ScopedVariable system_trust("SSL_CERT_FILE", std::nullopt);
    EXPECT_THAT(error_of<DownloadException>([&] { download_file(file); }), HasSubstr("certificate"));
    file.url = "file:///etc/passwd";
    EXPECT_THAT(error_of<DownloadException>([&] { download_file(file); }), HasSubstr("Not an http or https address"));
    EXPECT_EQ(services.count(), 0U);
    expect_old_file_alone();
}

TEST_F(Download, ChecksEveryDigestUnlessToldNotTo)
{
    // SHA-1 and SHA-256 match the body and SHA-512 does not: one wrong digest is enough to refuse
    // the file, however many others agree.
    file.expected_sha256 = digest_of(body, HashAlgorithm::Sha256);
    file.expected_sha512 = "wrong";
    file.expected_md5 = "";
    // Named as it was asked for, not as the sibling that the body went to.
    EXPECT_THAT(
        error_of<HashMismatchException>([&] { download_file(file); }),
        testing::AllOf(testing::StartsWith("File " + file.posix_path() + " hash"), testing::EndsWith("(sha512)")));
    expect_old_file_alone();

    const LogRecorder log;
    // The same record that was just refused now goes through, and the skipped check leaves a
    // warning in the log as its trace.
    download_file(file, {.verify_hash = false});
    EXPECT_EQ(read_file(file.path()), body);
    EXPECT_THAT(log.text(), testing::EndsWith("WARNING: Hash is not checked for file: " + file.posix_path()));
}

TEST_F(Download, TakesAnArchiveWithoutADigestOnlyWhenItIsOne)
{
    // With no digest left in the record, the form of the body is what decides for a .jar.
    file.expected_sha1.reset();
    const Reply bad[] = {
        {.body = "<html>Not found</html>", .headers = {{"Content-Type", "text/html"}}},
        {.body = body, .cut_after = body.size() / 2, .unframed = true},
    };
    // The second reply ends halfway and declares no length, so the transfer itself looks complete.
    // A ZIP archive keeps its directory at its end, and the missing end gives the cut away.
    for (const auto& reply : bad) {
        services.reply(url, reply);
        EXPECT_THAT(error_of<DownloadException>([&] { download_file(file); }), HasSubstr("not a ZIP archive"));
        expect_old_file_alone();
    }

    services.serve(url, body);
    download_file(file);
    EXPECT_EQ(read_file(file.path()), body);

    // Only archives can be told by their form.
    FileObject notes(folder / "notes.txt", {.url = url});
    // The same kind of body that was refused for client.jar is taken here, as the name ends in
    // .txt.
    services.serve(url, "<html>");
    download_file(notes);
    EXPECT_EQ(read_file(notes.path()), "<html>");
}

TEST_F(Download, LeavesThePlayersFilesBesideTheFileAlone)
{
    // Five of these, such as mod.jar.disabled and mod.jar.20240101, end in eight lowercase letters
    // or digits, just as a staged file does. A sweep that went by the name alone would delete
    // them.
    const std::vector<std::string> players{"mod.jar.disabled",    "mod.jar.original", "mod.jar.20240101",
                                           "mod.jar.backup01",    "mod.jar.abcdefgh", "mod.jar.old",
                                           "mod.jar.tmp.k3v9x0qa"};
    for (const auto& name : players)
        write_file(folder / "mods" / name, "the player's " + name);
    // A link and a folder whose names also fit the staged form: the sweep may neither remove them
    // nor follow the link to client.jar.
    fs::create_symlink("../client.jar", folder / "mods/mod.jar.k3v9x0qa");
    fs::create_directory(folder / "mods/mod.jar.zzzz0000");

    FileObject mod(folder / "mods/mod.jar", {.url = url, .sha1 = digest_of(body)});
    // Five downloads in turn, then five of the same file in one batch, give the sweep repeated
    // chances to take a wrong file, and have downloads of one target run beside each other.
    for (int i = 0; i < 5; ++i)
        download_file(mod);
    EXPECT_THAT(download_multiple_files(std::vector(5, mod)).fails, IsEmpty());
    remove_all_abandoned();

    for (const auto& name : players)
        EXPECT_EQ(read_file(folder / "mods" / name), "the player's " + name);
    EXPECT_EQ(fs::read_symlink(folder / "mods/mod.jar.k3v9x0qa"), "../client.jar");
    EXPECT_TRUE(is_folder(folder / "mods/mod.jar.zzzz0000"));
    EXPECT_EQ(read_file(mod.path()), body);
    // Seven names of the player's and two more make nine. A staged file left by one of the ten
    // downloads would raise the count.
    EXPECT_EQ(files_under(folder / "mods").size(), players.size() + 2);
}

TEST_F(Download, ClearsWhatAKilledDownloadLeftAtTheNextDownloadOfTheFile)
{
    // At one second a piece the body takes about ten seconds, which keeps both holders in the
    // middle of their downloads while the checks below run.
    const auto slow_body = serve_slowly(1s);
    const auto slow = folder / "slow.jar";
    const auto partials = [&] {
        std::vector<std::string> names;
        // An empty staged file does not count: the test waits for bytes on the disk. The dot at
        // the end of the prefix leaves out slow.jar itself.
        for (const auto& name : files_under(folder.path())) {
            if (name.starts_with("slow.jar.") && fs::file_size(folder / name) > 0)
                names.push_back(name);
        }
        return names;
    };

    const ClaimHolder killed({"download", slow_url, slow.string()});
    ASSERT_TRUE(wait_until([&] { return partials().size() == 1; }, 10s));
    // Taken while the first holder's file is the only one. Once the second has begun, nothing in
    // the names tells whose is whose.
    const auto left = partials().front();
    const ClaimHolder living({"download", slow_url, slow.string()});
    ASSERT_TRUE(wait_until([&] { return partials().size() == 2; }, 10s)) << "Its sweep spares a living download.";
    killed.kill();
    EXPECT_THAT(partials(), Contains(left)) << "A kill leaves the partial file.";

    // From here the address answers quickly, so the download in this process finishes while the
    // living holder is still on its slow body.
    services.serve(slow_url, slow_body);
    FileObject file(slow, {.url = slow_url});
    download_file(file);

    EXPECT_EQ(read_file(slow), slow_body);
    // One partial file is left and it is not the killed holder's, so the sweep took the abandoned
    // file and spared the one still being written.
    EXPECT_THAT(partials(), testing::AllOf(testing::SizeIs(1), Not(Contains(left))));
}

TEST_F(Download, OfACopyOfTheFolderLeavesTheOriginalsToFinish)
{
    // About three seconds of body, time enough to copy the folder and run the sweeps while the
    // original download is under way.
    const auto slow_body = serve_slowly(300ms);
    const auto partials = [](const fs::path& game) {
        std::vector<std::string> names;
        for (const auto& name : files_under(game))
            if (name.starts_with("slow.jar.") && fs::file_size(game / name) > 0)
                names.push_back(name);
        return names;
    };
    // One download into the game folder, which is on another drive and linked from the work directory, and a save
    // staged in a folder outside it: a copy of the work directory shares both.
    const TempDir drive;
    fs::create_directories(drive / "mods");
    // cp -a copies a link as a link, so game in the copy leads to the same drive as game in the
    // work directory. A sweep through the copy therefore reaches the original's partial file.
    fs::create_directory_symlink(drive.path(), work / "game");
    const ClaimHolder download({"download", slow_url, (work / "game/mods/slow.jar").string()});
    ASSERT_TRUE(wait_until([&] { return partials(drive / "mods").size() == 1; }, 10s));
    const ClaimHolder save({"stage", (folder / "options.json").string()});
    const auto staged = save.made();

    const TempDir backups;
    const auto copy = backups / "copy";
    // The copy takes the claim records along. They name files that processes of the original are
    // still writing, so a record found in the copy is no proof that its file was abandoned.
    ASSERT_EQ(run_process({"cp", "-a", work.path().string(), copy.string()}).exit_code, 0);
    {
        // As the copy's launcher does when it starts, and before it downloads into the shared folders.
        const ClaimsOf of_the_copy(copy);
        // Sweeps once by the copied records and once through each of the two shared folders. The
        // records may go, but the files they name must stay.
        remove_all_abandoned();
        remove_abandoned(copy / "game/mods");
        remove_abandoned(folder.path());
        EXPECT_THAT(files_under(claims_folder()), IsEmpty()) << "The copied records go.";
    }

    EXPECT_THAT(partials(drive / "mods"), testing::SizeIs(1));
    EXPECT_TRUE(path_exists(staged));
    // An exit code of zero shows that the original download finished after the sweeps, and the
    // next line that its bytes are whole.
    EXPECT_EQ(download.wait(), 0);
    EXPECT_EQ(read_file(work / "game/mods/slow.jar"), slow_body);
}

TEST_F(Download, StopsABodyThatGoesOnPastTheFilesSize)
{
    // Pins the default budget at 1 GiB, as the cases below pass a smaller one of their own.
    EXPECT_EQ(DownloadOptions{}.max_unknown_size, std::uint64_t{1} << 30U);
    services.reply(url, {.body = std::string(std::size_t{64} * 1024, 'x'), .endless = true});
    const std::uint64_t unknown_limit = std::uint64_t{64} << 20U;
    // A size in the record sets the bound by itself: 100,000 bytes stop the first case, far below
    // the 64 MiB budget passed to both. Without a size, the budget is the bound.
    const std::tuple<std::optional<std::uintmax_t>, std::uint64_t, const char*> cases[] = {
        {std::uintmax_t{100'000}, 100'000, "goes on past 100000 bytes, the most that the file can hold"},
        {std::nullopt, unknown_limit,
         "gives no size, and goes on past the 64 MiB that the downloads of no known size may write between them"},
    };
    for (const auto& [size, limit, reason] : cases) {
        file.expected_size = size;
        // A write beyond the limit fails with another error.
        const FileSizeLimit disk(limit);
        // A body kept whole in memory would grow it by about 64 MiB in the second case, four times
        // what is allowed below.
        const MemoryPeak memory;
        EXPECT_THAT(error_of<DownloadException>([&] { download_file(file, {.max_unknown_size = unknown_limit}); }),
                    HasSubstr(reason));
        // The body passes through a small buffer on its way to the disk.
        if (const auto grown = memory.growth())
            EXPECT_LT(*grown, std::int64_t{16} << 20U);
        expect_old_file_alone();
    }
}

TEST_F(Download, SharesOneBudgetAmongTheDownloadsOfNoKnownSize)
{
    const std::uint64_t budget = std::uint64_t{16} << 20U;
    const std::string endless_url = "https://files.example.org/endless.jar";
    services.reply(endless_url, {.body = std::string(std::size_t{64} * 1024, 'x'), .endless = true});
    const auto libraries = folder / "libraries";
    // Files come and go while this walks the tree, so it uses the overloads that report through an
    // error code instead of throwing. Before the first download has made the folder, the walk
    // fails at once and the sum is zero.
    const auto bytes_on_disk = [&] {
        std::uintmax_t total = 0;
        std::error_code gone;
        for (fs::recursive_directory_iterator entry(libraries, gone), end; !gone && entry != end; entry.increment(gone))
            total += entry->is_regular_file(gone) ? entry->file_size(gone) : 0;
        return total;
    };

    constexpr int count = 4;
    std::array<std::string, count> errors;
    // Counts down as the downloads end, so the loop below samples the disk for as long as one of
    // them is running.
    std::atomic<int> running = count;
    {
        std::vector<std::jthread> downloads;
        for (int i = 0; i < count; ++i) {
            downloads.emplace_back([&, i] {
                FileObject library(libraries / fmt::format("{}.jar", i), {.url = endless_url});
                errors.at(i) =
                    error_of<DownloadException>([&] { download_file(library, {.max_unknown_size = budget}); });
                --running;
            });
        }
        std::uintmax_t most = 0;
        while (running > 0) {
            most = std::max(most, bytes_on_disk());
            std::this_thread::sleep_for(1ms);
        }
        // With a budget for each download instead of a shared one, the four could hold 64 MiB
        // together. Sampling may miss the true peak.
        EXPECT_LE(most, budget) << "Side by side, they hold no more than one of them could.";
    }
    EXPECT_THAT(errors,
                Contains(HasSubstr("past the 16 MiB that the downloads of no known size may write between them")));
    // The failed downloads have removed what they had written.
    EXPECT_EQ(bytes_on_disk(), 0U);

    // What they held is given back when they end.
    FileObject library(libraries / "small.jar", {.url = url});
    download_file(library, {.max_unknown_size = budget});
    EXPECT_EQ(read_file(library.path()), body);
}

TEST_F(Download, TakesAFileWhoseAnswerDeclaresItsLengthPastTheBudget)
{
    // Modpacks and world archives come without a size in their records, and are larger than any budget.
    const std::uint64_t budget = std::uint64_t{1} << 20U;
    // Three times the budget, so a download that was charged to it would stop a third of the way.
    // The record gives a digest and no size: the length declared in the answer is what exempts it.
    std::string large(budget * 3, '\0');
    std::ranges::generate(large, std::mt19937());
    services.serve(url, large);
    FileObject archive(folder / "pack.zip", {.url = url, .sha1 = digest_of(large)});

    download_file(archive, {.max_unknown_size = budget});

    EXPECT_EQ(read_file(archive.path()), large);
}

TEST_F(Download, KeepsTheReserveFreeOnTheDiskThatItWritesTo)
{
    const std::uint64_t mib = std::uint64_t{1} << 20U;
    // Naming client.jar keeps the fixture's old file in the folder, where expect_old_file_alone
    // looks for it.
    const SmallFileSystem disk(folder.path(), 64 * mib, {"client.jar"});
    const auto reserve = disk_reserve(64 * mib);
    const auto available = [&] { return disk_room(folder.path()).value().available; };
    const auto free_before = available();
    const std::string chunk(std::size_t{64} * 1024, 'x');

    // A declared length that the disk holds, but not above its reserve, is refused before anything is written.
    services.reply(url, {.body = chunk, .headers = {{"Content-Length", std::to_string(60 * mib)}}, .endless = true});
    const auto began = std::chrono::steady_clock::now();
    // 60 MiB would fit into the 64 that are free, but would leave 4, less than the reserve of 6.4.
    // The body is endless, so a prompt refusal with the free room unchanged has to come from the
    // declared length.
    EXPECT_THAT(error_of<DownloadException>([&] { download_file(file); }),
                HasSubstr(file.posix_path() + " needs 60 MiB, but only 64 MiB is free on its disk, which must keep "
                                              "6.4 MiB free"));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
    EXPECT_EQ(available(), free_before);
    expect_old_file_alone();

    // Endless bodies of no known size, side by side, under a budget larger than the disk.
    services.reply(url, {.body = chunk, .endless = true});
    constexpr int count = 4;
    std::array<std::string, count> errors;
    std::atomic<int> running = count;
    std::uint64_t least = free_before;
    {
        std::vector<std::jthread> downloads;
        for (int i = 0; i < count; ++i) {
            downloads.emplace_back([&, i] {
                FileObject library(folder / fmt::format("{}.jar", i), {.url = url});
                // No budget is passed, so the default of 1 GiB applies and the disk is the nearer
                // bound.
                errors.at(i) = error_of<DownloadException>([&] { download_file(library); });
                --running;
            });
        }
        while (running > 0) {
            least = std::min(least, available());
            std::this_thread::sleep_for(1ms);
        }
    }
    // At least 16 MiB must have been written at some moment. Without this check, downloads refused
    // at their first byte would pass the next one too.
    EXPECT_LT(least, free_before - 16 * mib) << "They wrote until they came near the reserve.";
    EXPECT_GE(least, reserve);
    // As one download fails and gives its room back, the others go on into it until they are
    // refused in turn, so the figures in the messages differ.
    EXPECT_THAT(errors,
                testing::Each(testing::ContainsRegex("needs [0-9.]+ MiB, but only [0-9.]+ MiB is free on its disk, "
                                                     "which must keep 6.4 MiB free")));
    expect_old_file_alone();
}

TEST_F(Download, HoldsTheRoomOfAFileOfKnownSizeAgainstTheDownloadsBesideIt)
{
    // Each fits above the reserve alone, but not both.
    const std::uint64_t mib = std::uint64_t{1} << 20U;
    // The reserve is 3.2 MiB, which leaves 28.8 for grants: enough for one file of 16 MiB, not for
    // two.
    const SmallFileSystem disk(folder.path(), 32 * mib, {"client.jar"});
    std::string large(16 * mib, '\0');
    std::ranges::generate(large, std::mt19937());
    services.reply(slow_url, {.body = large, .drip = 100ms});
    services.serve(url, large);

    FileObject first(folder / "first.jar", {.url = slow_url, .sha1 = digest_of(large), .size = large.size()});
    std::string first_error;
    // An exception that left the thread's function would end the whole test program, so its text
    // is kept for the check after the join.
    std::jthread slow([&] {
        try {
            download_file(first);
        } catch (const std::exception& error) {
            first_error = error.what();
        }
    });
    // client.jar and the first download's staged file make two.
    ASSERT_TRUE(wait_until([&] { return files_under(folder.path()).size() == 2; }, 10s)) << "It has begun.";

    FileObject second(folder / "second.jar", {.url = url, .sha1 = digest_of(large), .size = large.size()});
    // The slow download has written just a part of its file, yet the free room is 32 less the full
    // 16 MiB: the whole size was reserved on the disk up front.
    EXPECT_THAT(error_of<DownloadException>([&] { download_file(second); }),
                testing::EndsWith("second.jar needs 16 MiB, but only 16 MiB is free on its disk, which must keep 3.2 "
                                  "MiB free"))
        << "The disk holds the first's room now, and tells it to everyone.";
    // The join comes before first_error is read, so the string needs no lock.
    slow.join();
    EXPECT_EQ(first_error, "");
    EXPECT_EQ(read_file(first.path()), large);
    EXPECT_THAT(files_under(folder.path()), ElementsAre("client.jar", "first.jar"));
}

TEST_F(Download, HoldsItsRoomOnTheDiskAgainstAnotherLauncherThatWritesThere)
{
    // Each fits above the reserve alone, but not both, and neither process sees what the other has been granted.
    const std::uint64_t mib = std::uint64_t{1} << 20U;
    const SmallFileSystem disk(folder.path(), 32 * mib, {"client.jar"});
    std::string large(16 * mib, '\0');
    std::ranges::generate(large, std::mt19937());
    services.reply(slow_url, {.body = large, .drip = 50ms});
    const auto available = [&] { return disk_room(folder.path()).value().available; };

    std::uint64_t least = available();
    // Named so that a body without a digest need not be an archive.
    const ClaimHolder first({"download", slow_url, (folder / "first.bin").string()});
    const ClaimHolder second({"download", slow_url, (folder / "second.bin").string()});
    while (!first.ended() || !second.ended()) {
        // Sampled until both have ended, as the reserve has to hold at each moment and not just
        // when the dust has settled.
        least = std::min(least, available());
        std::this_thread::sleep_for(1ms);
    }

    EXPECT_GE(least, disk_reserve(32 * mib));
    const std::array statuses{first.wait(), second.wait()};
    const std::array outputs{first.output(), second.output()};
    // Which holder wins is a race, so the codes are checked in either order: one download succeeds
    // and one is refused. The lines below work out from them whose file and whose output to look
    // at.
    ASSERT_THAT(statuses, testing::UnorderedElementsAre(0, 1)) << outputs[0] << outputs[1];
    const auto kept = statuses[0] == 0 ? "first.bin" : "second.bin";
    EXPECT_THAT(
        outputs[statuses[0] == 0 ? 1 : 0],
        testing::ContainsRegex("needs 16 MiB, but only [0-9.]+ MiB is free on its disk, which must keep 3.2 MiB "
                               "free"));
    EXPECT_THAT(files_under(folder.path()), ElementsAre("client.jar", kept)) << "No staged file is left.";
    EXPECT_EQ(read_file(folder / kept), large);
    EXPECT_THAT(files_under(claims_folder()), IsEmpty());
}

TEST_F(Download, WritesOnAFileSystemThatTellsNoSize)
{
    // With no size to measure against, room counts as unknown and the download goes ahead.
    const SizelessFileSystem disk(folder.path(), {"client.jar"});
    download_file(file);
    EXPECT_TRUE(file.verify_sha1());

    // Here the answer gives no length either, so neither the disk nor the server tells how much is
    // coming. The .txt name lets the body pass without a digest.
    services.reply(slow_url, {.body = body, .unframed = true});
    FileObject unknown(folder / "notes.txt", {.url = slow_url});
    download_file(unknown);
    EXPECT_EQ(read_file(unknown.path()), body);
}

TEST_F(Download, MeasuresACompressedBodyByItsDecodedSize)
{
    // Its declared length is that of the compressed form, far below the file's.
    const std::string text(100'000, 'a');
    services.reply(url, {.body = text, .headers = {{"Content-Type", "text/plain"}}, .compressible = true});
    // The record's size of 100,000 is that of the decoded text. Comparing it with the length on
    // the wire, or stopping the file at that length, would refuse a good body.
    FileObject notes(folder / "notes.txt", {.url = url, .sha1 = digest_of(text), .size = text.size()});
    download_file(notes);
    EXPECT_EQ(read_file(notes.path()), text);
}

TEST_F(Download, GivesUpOnABodyThatTrickles)
{
    EXPECT_EQ(SlowestTransfer{}.bytes_per_second, 1024U);
    EXPECT_EQ(SlowestTransfer{}.window, 60s);
    // Something arrives every 50 ms, so the 1 s timeout for silence is not what ends this
    // transfer. The floor of 100 bytes a second, measured over a window of 1 s, has to.
    services.reply(url, {.body = body, .trickle = 50ms});
    const auto began = std::chrono::steady_clock::now();
    EXPECT_THAT(error_of<DownloadException>(
                    [&] { download_file(file, {.timeout = 1s, .slowest = {.bytes_per_second = 100, .window = 1s}}); }),
                HasSubstr("timed out: it brought less than 100 bytes a second over 1 s"));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);
    expect_old_file_alone();
}

TEST_F(Download, ReportsABodyThatTheDiskDidNotTake)
{
    // The last of the body is still buffered when the transfer ends, so only closing the file can fail.
    const auto message = [&] {
        // Room for all but the last byte of the body. The limit ends with the lambda, before the
        // checks below.
        const FileSizeLimit disk(body.size() - 1);
        return error_of<DownloadException>([&] { download_file(file); });
    }();

    // The message names the file that was asked for, not the staged sibling that could not be
    // written.
    EXPECT_THAT(message, HasSubstr("Unable to write " + file.path().string() + ": "));
    expect_old_file_alone();
}

TEST_F(Download, AsksOnceForAnAnswerWhoseLengthIsNoNumber)
{
    // Without a length that can be trusted, nothing tells a whole body from one cut short.
    services.reply(url, {.body = body, .headers = {{"Content-Length", "many"}}});
    EXPECT_THAT(error_of<DownloadException>([&] { download_file(file); }), HasSubstr("Content-Length"));
    // One request in all: the refusal is not followed by another try.
    EXPECT_EQ(services.count(), 1U);
    expect_old_file_alone();
}

TEST_F(Download, RefusesBeforeAskingTheNetwork)
{
    // The old client.jar from the fixture is what already exists here.
    EXPECT_THAT(error_of<FileError>([&] { download_file(file, {.overwrite = false}); }), HasSubstr("already exists"));
    // Zero attempts at finding a free suffix leave no name to stage the file under.
    EXPECT_EQ(error_of<DownloadException>([&] { download_file(file, {.max_temp_suffix_retry = 0}); }),
              "Failed to generate unique temp file suffix");
    file.url.reset();
    EXPECT_THAT(error_of<ValueError>([&] { download_file(file); }), HasSubstr("URL cannot be None."));
    // Covers the three calls above: each was refused before a request went out.
    EXPECT_EQ(services.count(), 0U);
}

TEST_F(Download, RunsABatchOnABoundedPoolOfReusedConnections)
{
    // The delay of 20 ms makes replies overlap. Without it, the pool might not be seen with more
    // than one request at a time.
    const auto files = serve_batch(40, 20ms);
    services.reply(url + "7", {.status = 404});
    const LogRecorder log;
    std::set<std::thread::id> callers;
    std::vector<std::string> announced;
    std::vector<double> reported;

    const auto [fails, successes] =
        download_multiple_files(files, {.download_callback =
                                            [&](const std::string& path) {
                                                // The path is noted before the throw, so the file
                                                // with the broken callback still counts among those
                                                // announced: 40 less the 404 makes 39.
                                                announced.push_back(path);
                                                if (path == files[3].posix_path())
                                                    throw std::runtime_error("the plugin broke");
                                            },
                                        .max_workers = 4,
                                        .progress_callback =
                                            [&](const std::string& label, double percent) {
                                                // The set and the list have no lock, as progress is
                                                // told on the thread that called
                                                // download_multiple_files. The check of `callers`
                                                // below holds it to that.
                                                callers.insert(std::this_thread::get_id());
                                                EXPECT_EQ(label, "40 Files");
                                                reported.push_back(percent);
                                            }});

    // A file whose callback failed was downloaded all the same, and its progress is never told.
    EXPECT_THAT(fails, UnorderedElementsAre(files[7], files[3]));
    // File 3 is in both lists: its bytes arrived, and its callback failed. So 39 successes and 2
    // failures come from 40 files, and 38 reports remain once files 3 and 7 are taken off.
    EXPECT_EQ(successes.size(), 39U);
    EXPECT_THAT(successes, Contains(files[3]));
    EXPECT_EQ(announced.size(), 39U);
    EXPECT_EQ(reported.size(), 38U);
    EXPECT_TRUE(std::ranges::is_sorted(reported));
    EXPECT_THAT(log.text(), HasSubstr("Unable to download file " + files[3].posix_path() + ": the plugin broke"));
    EXPECT_THAT(log.text(), HasSubstr("Unable to download file " + files[7].posix_path() + ": "));
    EXPECT_EQ(files_under(folder / "batch").size(), 39U);
    EXPECT_THAT(callers, ElementsAre(std::this_thread::get_id()));
    // More than one at once shows that the pool works in parallel, and at most four that
    // max_workers bounds it. With no more than four connections, the 40 requests must have shared
    // them.
    EXPECT_THAT(services.most_at_once(), testing::AllOf(testing::Gt(1), testing::Le(4)));
    EXPECT_LE(services.connections(), 4);
}

TEST_F(Download, EndsALongBatchOnAStopRequest)
{
    const auto files = serve_batch(200, 0ms);
    // The batch's addresses begin with `url`, and their replies now hang, so no download can
    // finish by itself.
    services.disturb(url, [](Reply& reply) { reply.stall = true; });
    start_worker("batch", [&] { EXPECT_THROW(download_multiple_files(files), Cancelled); });
    // Waits until as many requests are under way as the pool has workers. The stop then has to
    // break into running transfers, and not merely keep queued ones from starting.
    ASSERT_TRUE(wait_until([&] { return services.count() >= THREADED_DOWNLOAD_MAX_WORKERS; }));

    EXPECT_TRUE(stop_workers(1s));
    // Neither a finished file nor a staged one is left by the transfers that were broken off.
    EXPECT_THAT(files_under(folder / "batch"), IsEmpty());
}

} // namespace
} // namespace brackwood
