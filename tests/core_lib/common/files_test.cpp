/*
 * Exercises saving, backing up, staging and sweeping files on a real file system, and then the
 * confining of names to a folder and the caching of digests. The tests work in temporary folders
 * and compare both the outcome of a call and what is left on disk, often as a full listing, so
 * that a stray staged file fails them too. The sweeping tests share one setting, the folder of
 * claim records. They point it somewhere, let a ClaimHolder make a file or folder and kill it, and
 * then check what remove_abandoned and remove_all_abandoned delete or spare. Scopes matter there,
 * because a ClaimsOf, a mounted disk and a temporary folder have to end in the reverse of the
 * order they began in.
 */
#include "core_lib/common/confine.hpp"
#include "core_lib/common/file_claim.hpp"
#include "core_lib/common/file_object.hpp"
#include "core_lib/common/temporary_folder.hpp"
#include "support/claim_holder.hpp"
#include "support/expect.hpp"
#include "support/full_disk.hpp"
#include "support/sandbox.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brackwood {
namespace {

TEST(BackUpFile, KeepsAPrivateCopyOfThePreviousContentOverAnOldOneThatCannotBeWritten)
{
    const TempDir folder;
    write_file(folder / "a.json", "old");
    write_file(folder / "a.json.bak", "older");
    // With only the read bit set, an ordinary user cannot open the old backup for writing. The
    // backup has to arrive as a new file that takes over the name, which needs write access to the
    // folder and not to the old file.
    fs::permissions(folder / "a.json.bak", fs::perms::owner_read);

    // No value means that the backup was made; a value would describe the obstacle that stood in
    // its place.
    EXPECT_EQ(back_up_file(folder / "a.json", folder / "a.json.bak", {.owner_only = true, .temp_suffix = ".tmp"}),
              std::nullopt);
    replace_file(folder / "a.json", "new", {.owner_only = true, .temp_suffix = ".tmp"});

    EXPECT_THAT(files_under(folder.path()), ElementsAre("a.json", "a.json.bak"));
    EXPECT_EQ(read_file(folder / "a.json"), "new");
    EXPECT_EQ(read_file(folder / "a.json.bak"), "old");
    // The old backup was readable only by its owner, so the write bit here shows that its mode was
    // not carried over to the new one.
    for (const char* name : {"a.json", "a.json.bak"})
        EXPECT_EQ(fs::status(folder / name).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(BackUpFile, LeavesWhateverElseStandsAtItsNameAsItIsAndWritesNothingThroughIt)
{
    const TempDir folder;
    write_file(folder / "a.json", "document");
    write_file(folder / "elsewhere/file", "the player's");
    const auto outside = folder / "elsewhere/file";
    const auto outside_mode = fs::status(outside).permissions();
    // `make` puts one kind of entry at the backup's path. `name` becomes part of that path and
    // labels the failures.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        BackupObstacle obstacle;
    };
    // The folder comes about by writing a file into it, so there is also content to lose. The
    // dangling link points into a folder that does not exist, so that making the folder on the way
    // would be noticed.
    const Case cases[]{
        {"folder", [](const fs::path& at) { write_file(at / "inside", "kept"); }, BackupObstacle::Folder},
        {"link to a file", [&](const fs::path& at) { fs::create_symlink(outside, at); }, BackupObstacle::Link},
        {"link to a folder", [&](const fs::path& at) { fs::create_symlink(outside.parent_path(), at); },
         BackupObstacle::Link},
        {"dangling link", [&](const fs::path& at) { fs::create_symlink(folder / "missing/b", at); },
         BackupObstacle::Link},
        {"pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, BackupObstacle::OtherEntry},
    };
    for (const auto& [name, make, obstacle] : cases) {
        // A name for each case, such as "a.json.folder.bak", keeps the entries of earlier rounds
        // in place until the checks after the loop.
        const auto backup = folder / fmt::format("a.json.{}.bak", name);
        make(backup);
        // symlink_status looks at the link itself. With status, a link that had been replaced by a
        // plain copy of its target would still look the same.
        const auto before = fs::symlink_status(backup).type();

        const auto skipped = back_up_file(folder / "a.json", backup, {.owner_only = true, .temp_suffix = ".tmp"});

        ASSERT_TRUE(skipped) << name;
        EXPECT_EQ(skipped->obstacle, obstacle) << name;
        EXPECT_EQ(skipped->path, backup) << name;
        EXPECT_EQ(fs::symlink_status(backup).type(), before) << name;
    }
    // Both links to existing places lead here, so a write or an owner-only mode that went through
    // them would show in this file's content or permissions.
    EXPECT_EQ(read_file(outside), "the player's");
    EXPECT_EQ(fs::status(outside).permissions(), outside_mode);
    EXPECT_EQ(read_file(folder / "a.json.folder.bak/inside"), "kept");
    EXPECT_FALSE(anything_at(folder / "missing"));
    // Nothing was staged beside the link's target either.
    EXPECT_THAT(files_under(folder / "elsewhere"), ElementsAre("file"));
}

TEST(ReplaceFile, LeavesTheOldContentWhenTheDiskIsFull)
{
    const TempDir folder;
    write_file(folder / "a", "old");
    const FullFileSystem full(folder.path(), {"a"});

    // The old content can survive a write that fails halfway only if the new content goes to a
    // sibling first and takes the name once it is complete.
    EXPECT_THAT(error_of<std::system_error>([&] { replace_file(folder / "a", "new", {.temp_suffix = ".tmp"}); }),
                HasSubstr(FullFileSystem::REASON));
    EXPECT_EQ(read_file(folder / "a"), "old");
    EXPECT_THAT(files_under(folder.path()), ElementsAre("a"));
}

TEST(StagedFile, IsCreatedAnewAndNeverWritesThroughOrRemovesWhatIsThere)
{
    const TempDir folder;
    write_file(folder / "other", "kept");
    // The link has exactly the name that the staged file will ask for, "a" followed by the suffix
    // passed below, so the collision is certain and not left to a random name.
    fs::create_symlink("other", folder / "a.tmp.k3v9x0qa");

    EXPECT_THROW(StagedFile(folder / "a", ".tmp.k3v9x0qa").create(), std::system_error);
    // If the failed creation left a record of this path behind, the sweep could take the link for
    // an abandoned file and delete it.
    remove_all_abandoned();
    EXPECT_EQ(read_file(folder / "other"), "kept");
    EXPECT_TRUE(fs::is_symlink(folder / "a.tmp.k3v9x0qa"));
    EXPECT_THAT(files_under(claims_folder()), IsEmpty()) << "No record names what it found there.";
}

TEST(StagedFile, ItsErrorsNameTheFileThatItStandsFor)
{
    // The flags default to false, so a case states only the condition that makes its save fail.
    struct Case {
        std::string name;
        std::string reason;
        bool disk_full = false;
        bool folder_there = false;
        bool records_there = false; ///< The records of claims share the full disk, as the launcher's own do.
    };
    // The last name has 250 + 4 = 254 characters. That fits the usual Linux limit of 255 bytes,
    // but a sibling with two or more characters added does not, so the failure comes from the
    // sibling while the message has to name the target.
    const Case cases[] = {
        {.name = "mod.jar", .reason = FullFileSystem::REASON, .disk_full = true},
        {.name = "settings.toml", .reason = FullFileSystem::REASON, .disk_full = true, .records_there = true},
        {.name = "mod.jar", .reason = "Is a directory", .folder_there = true},
        // The sibling's longer name is one that the folder cannot hold.
        {.name = std::string(250, 'm') + ".jar", .reason = "File name too long"},
    };
    const TempDir folder;
    for (const auto& [name, reason, disk_full, folder_there, records_there] : cases) {
        const auto target = folder / name;
        if (folder_there)
            fs::create_directory(target);
        // The lambda limits how long the full disk and the records last: both are gone before the
        // message is checked and the target removed. The records are set up first and so are
        // released last, after the disk.
        const auto message = [&] {
            std::optional<ClaimsOf> records;
            if (records_there)
                records.emplace(folder.path());
            std::optional<FullFileSystem> full;
            if (disk_full)
                full.emplace(folder.path());
            return error_of<std::system_error>([&] { replace_file(target, std::string(10'000, 'x')); });
        }();
        // The path has to be followed directly by a colon and the reason. A sibling's path would
        // go on with a dot after the target's name, which is what the next check looks for.
        EXPECT_THAT(message, HasSubstr(target.string() + ": " + reason));
        EXPECT_THAT(message, Not(HasSubstr(target.string() + "."))) << "A staged sibling is named: " << message;
        EXPECT_THAT(message, Not(HasSubstr("claims"))) << "A record is named: " << message;
        // This copes with a folder, a file or nothing at all, and frees "mod.jar" for the later
        // case that makes a folder of that name.
        fs::remove_all(target);
    }
}

TEST(ReplaceFile, KeepsALinkAndReplacesTheFileThatItLeadsTo)
{
    const TempDir folder;
    write_file(folder / "elsewhere/a.json", "old");
    fs::create_directory(folder / "work");
    // Two links in a row: work/a.json leads to work/hop, and that to elsewhere/a.json. Relative
    // targets count from the folder that holds the link, so following only the first step would
    // replace "hop" with a file.
    fs::create_symlink("../elsewhere/a.json", folder / "work/hop");
    fs::create_symlink("hop", folder / "work/a.json");

    ASSERT_EQ(back_up_file(folder / "work/a.json", folder / "work/a.json.bak", {.keep_link = true}), std::nullopt);
    replace_file(folder / "work/a.json", "new", {.keep_link = true, .temp_suffix = ".tmp"});

    EXPECT_EQ(fs::read_symlink(folder / "work/a.json"), "hop");
    EXPECT_EQ(fs::read_symlink(folder / "work/hop"), "../elsewhere/a.json");
    EXPECT_EQ(read_file(folder / "elsewhere/a.json"), "new");
    // The backup holds content of its own. Were it a copy of the link, it would read "new" by now.
    EXPECT_EQ(read_file(folder / "work/a.json.bak"), "old");
    // The listing covers both folders, so a staged file left beside the link or beside its target
    // would show.
    EXPECT_THAT(files_under(folder.path()),
                ElementsAre("elsewhere/a.json", "work/a.json", "work/a.json.bak", "work/hop"));

    // A link that leads nowhere stays as it is, and nothing is made where it points.
    fs::create_symlink("../missing/b.json", folder / "work/b.json");
    EXPECT_THAT(error_of<FileError>([&] { replace_file(folder / "work/b.json", "new", {.keep_link = true}); }),
                HasSubstr("the link leads to no file"));
    EXPECT_EQ(fs::read_symlink(folder / "work/b.json"), "../missing/b.json");
    EXPECT_FALSE(path_exists(folder / "missing"));
}

TEST(AbandonedFiles, AreClearedOnlyWhereARecordNamesThemAndItsMakerIsGone)
{
    const TempDir folder;
    const ClaimsOf claims(folder.path());
    // A player's files and folders with the names that the launcher's would have, which no record names.
    const std::vector<std::string> players{"work/a.json.tmp", "work/a.json.tmp.k3v9x0qa",
                                           "work/a.json.bak.tmp.0123abcd", "temp/installers/workspace-abcdefgh/mine",
                                           "temp/installers/workspace-/mine"};
    for (const auto& name : players)
        write_file(folder / name, "kept");
    // It has a fitting name and nothing inside, so the lack of a record is all that tells it from
    // an abandoned workspace.
    fs::create_directory(folder / "temp/installers/workspace-zzzzzzzz");

    // The killed and the living holders work on the same target and the same parent folder. Place
    // and kind of name therefore do not tell them apart, only whether the maker still runs.
    const ClaimHolder killed_save({"stage", (folder / "work/a.json").string()});
    const ClaimHolder killed_installation({"folder", (folder / "temp/installers").string()});
    const ClaimHolder living_save({"stage", (folder / "work/a.json").string()});
    const ClaimHolder living_installation({"folder", (folder / "temp/installers").string()});
    const auto left = std::array{killed_save.made(), killed_installation.made()};
    const auto in_progress = std::array{living_save.made(), living_installation.made()};
    killed_save.kill();
    killed_installation.kill();
    ASSERT_TRUE(path_exists(left[0]) && path_exists(left[1])) << "A kill leaves them.";

    // The staged file lies in work and the workspace in temp/installers, so this call may clear
    // the first and has to leave the second to the full sweep below.
    remove_abandoned(folder / "work");
    EXPECT_FALSE(path_exists(left[0]));
    EXPECT_TRUE(path_exists(left[1])) << "Only that folder is swept.";
    remove_all_abandoned();
    EXPECT_FALSE(path_exists(left[1]));

    for (const auto& name : players)
        EXPECT_EQ(read_file(folder / name), "kept") << name;
    EXPECT_TRUE(is_folder(folder / "temp/installers/workspace-zzzzzzzz"));
    for (const auto& path : in_progress)
        EXPECT_TRUE(path_exists(path)) << path;
    // Four records were written, and the two of the killed holders went along with what they
    // named.
    EXPECT_EQ(files_under(claims_folder()).size(), 2U) << "The living ones' records.";
}

TEST(AbandonedFiles, WhatTookTheNameOfAKilledSaveIsNotCleared)
{
    // The record names the very file that the launcher made: a link that took its name is another's, and so is what it
    // leads to, and so is a file of the player's of that name, however new.
    const TempDir folder;
    const ClaimsOf claims(folder.path());
    write_file(folder / "outside/file", "kept");
    fs::create_directory(folder / "work");
    // Each entry puts something new at the path that the killed save had used: first a link to a
    // file elsewhere, then a plain file.
    const std::function<void(const fs::path&)> replacements[]{
        [&](const fs::path& left) { fs::create_symlink(folder / "outside/file", left); },
        [&](const fs::path& left) { write_file(left, "kept"); },
    };
    for (const auto& replace : replacements) {
        const ClaimHolder killed_save({"stage", (folder / "work/a.json").string()});
        const auto left = killed_save.made();
        killed_save.kill();
        fs::remove(left);
        replace(left);

        // Either sweep could delete by name alone, so both have to spare the newcomer.
        remove_all_abandoned();
        remove_abandoned(folder / "work");
        // For the link this reads the file that it leads to, which holds the same word, so one
        // check serves both rounds.
        EXPECT_EQ(read_file(left), "kept");
        EXPECT_THAT(files_under(claims_folder()), IsEmpty()) << "The record goes.";
        // Removing a link does not touch its target, so the check after the loop still tells
        // whether a sweep did.
        fs::remove(left);
    }
    EXPECT_EQ(read_file(folder / "outside/file"), "kept");
}

TEST(AbandonedFiles, ACopyOfTheWorkDirectoryClearsItsOwnButNothingThatItSharesWithTheOriginal)
{
    // The game folder is on another drive, linked from the work directory as many players keep it, so a copy of the
    // work directory shares it.
    const TempDir folder;
    const auto work = folder / "work";
    const auto copy = folder / "copy";
    fs::create_directories(folder / "drive");
    fs::create_directories(work / "data");
    fs::create_directory_symlink(folder / "drive", work / "game");
    // Declared outside the block because the paths are needed after the claims and holders in it
    // are gone.
    std::array<fs::path, 2> left;
    {
        const ClaimsOf claims(work);
        const ClaimHolder linked({"stage", (work / "game/options.txt").string()});
        const ClaimHolder inside({"stage", (work / "data/settings.toml").string()});
        left = {linked.made(), inside.made()};
        linked.kill();
        inside.kill();
    }
    // `-a` copies links as links, so copy/game leads to the very same drive folder as work/game,
    // while data and the records become separate files.
    ASSERT_EQ(run_process({"cp", "-a", work.string(), copy.string()}).exit_code, 0);
    {
        const ClaimsOf claims(copy);
        remove_all_abandoned();
        // Naming the linked folder outright is the strongest request to clear it, and even so the
        // copy must not delete the original's file there.
        remove_abandoned(copy / "game");
        remove_abandoned(copy / "data");
        EXPECT_THAT(files_under(claims_folder()), IsEmpty()) << "The copied records go.";
    }
    EXPECT_TRUE(path_exists(left[0])) << "What the link leads to is the original's too.";
    // The recorded path lies in the original, so only its file name is used to find the
    // counterpart in the copy.
    EXPECT_FALSE(path_exists(copy / "data" / left[1].filename())) << "The copy's own.";
    EXPECT_TRUE(path_exists(left[1]));

    // From here on the records of the original are in use again. They still name both files, since
    // the copy could clear only its own records.
    const ClaimsOf claims(work);
    remove_all_abandoned();
    EXPECT_FALSE(path_exists(left[1]));
    EXPECT_TRUE(path_exists(left[0])) << "Through a link, only a download into its folder knows it for this one's.";
    remove_abandoned(work / "game");
    EXPECT_FALSE(path_exists(left[0]));
    EXPECT_THAT(files_under(claims_folder()), IsEmpty());
}

/// An ext4 disk in a file, attached as a loop device and mounted at a folder for the calling thread alone, and what it
/// starts. `come_back` takes it away and attaches it again under another device number, as a USB drive comes back
/// after a power cut. It takes root and a free loop device: `make` is null where the system gives neither.
class LoopDisk {
public:
    // Null comes back without root, or when formatting, attaching or mounting fails. The object
    // exists before the device is attached, so on a later failure its destructor undoes the steps
    // already taken.
    static std::unique_ptr<LoopDisk> make(const fs::path& image, const fs::path& folder)
    {
        fs::create_directories(folder);
        // The image starts empty and is extended to 32 × 1,048,576 = 33,554,432 bytes without
        // writing them.
        fs::resize_file(write_file(image, ""), std::uintmax_t{32} << 20U);
        // The check for root comes first, so without it neither mkfs runs nor the thread changes
        // its mount namespace. `-F` makes mkfs accept a plain file in place of a block device.
        if (::geteuid() != 0 || run_process({"mkfs.ext4", "-q", "-F", image.string()}).exit_code != 0)
            return nullptr;
        // The constructor is private, out of reach of std::make_unique.
        std::unique_ptr<LoopDisk> disk(new LoopDisk(image, folder));
        disk->device_ = disk->attach();
        if (disk->device_.empty() || !disk->mount())
            return nullptr;
        return disk;
    }

    void come_back()
    {
        // Without flags the unmount fails while anything on the disk is in use, so processes that
        // hold files there have to be gone before this call.
        ASSERT_EQ(::umount2(folder_.c_str(), 0), 0);
        // While the old one is still attached, the disk cannot be given its number again.
        const auto again = attach();
        ASSERT_FALSE(again.empty());
        detach();
        device_ = again;
        ASSERT_TRUE(mount());
    }

    // The order matters. The mount exists only in this thread's private namespace, so it is undone
    // before returning to the outer one, and before the device is released, which a mount would
    // keep busy. MNT_DETACH works even with files still open. A disk that was never mounted just
    // makes the unmount fail, which is ignored. Since namespaces belong to threads, the object has
    // to be destroyed on the thread that made it.
    ~LoopDisk()
    {
        ::umount2(folder_.c_str(), MNT_DETACH);
        detach();
        ::setns(outer_namespace_, CLONE_NEWNS);
        ::close(outer_namespace_);
    }
    // A copy would detach the same device and close the same descriptor a second time.
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

private:
    LoopDisk(fs::path image, fs::path folder) : image_(std::move(image)), folder_(std::move(folder))
    {
        // Opened before unshare, because afterwards this path leads to the new namespace and the
        // way back would be lost.
        outer_namespace_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::unshare(CLONE_NEWNS), 0);
        // Many systems share mounts between namespaces from the root down. Making the whole tree
        // private keeps the test's disk from appearing in the outer one.
        EXPECT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    }

    // losetup picks a free device and prints its path with a line break, which is trimmed. An
    // empty string stands for failure.
    std::string attach() const
    {
        const auto attached = run_process({"losetup", "--find", "--show", image_.string()});
        return attached.exit_code == 0 ? trim(attached.output) : std::string();
    }
    void detach() const
    {
        if (!device_.empty())
            run_process({"losetup", "--detach", device_});
    }
    bool mount() const { return ::mount(device_.c_str(), folder_.c_str(), "ext4", 0, nullptr) == 0; }

    fs::path image_;
    fs::path folder_;
    // Empty as long as no device is attached, which makes detach do nothing.
    std::string device_;
    int outer_namespace_ = -1;
};

// The number of the device that holds the path. If stat fails, the test is marked as failed and
// the zeroed structure yields 0.
std::uint64_t device_of(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_dev;
}

TEST(AbandonedFiles, AreStillTheLaunchersOwnWhenTheirDiskComesBackUnderAnotherDeviceNumber)
{
    const TempDir folder;
    // Declared after the temporary folder and so destroyed before it: the disk is unmounted by the
    // time the folder is deleted.
    const auto disk = LoopDisk::make(folder / "disk.img", folder / "disk");
    if (!disk)
        GTEST_SKIP() << "It takes root and a loop device.";
    // The game folder is linked, on the same disk: only the folder of records that wrote a record clears through it.
    const auto work = folder / "disk/work";
    fs::create_directories(work / "data");
    fs::create_directories(folder / "disk/drive");
    fs::create_directory_symlink(folder / "disk/drive", work / "game");
    std::array<fs::path, 2> left;
    {
        // The claims and holders end with this block, because come_back cannot unmount a disk that
        // is in use.
        const ClaimsOf claims(work);
        const ClaimHolder inside({"stage", (work / "data/settings.toml").string()});
        const ClaimHolder linked({"stage", (work / "game/options.txt").string()});
        left = {inside.made(), linked.made()};
        inside.kill();
        linked.kill();
    }
    const auto device = device_of(work);
    disk->come_back();
    // Without a changed number, or without the two files surviving, the rest of the test would
    // prove nothing.
    ASSERT_NE(device_of(work), device);
    ASSERT_TRUE(path_exists(left[0]) && path_exists(left[1]));

    const ClaimsOf claims(work);
    remove_all_abandoned();
    EXPECT_FALSE(path_exists(left[0]));
    remove_abandoned(work / "game");
    EXPECT_FALSE(path_exists(left[1]));
    EXPECT_THAT(files_under(claims_folder()), IsEmpty());
}

TEST(AbandonedFiles, SomethingElseWhereTheRecordsGoCostsNoSaveAndStaysAsItIs)
{
    const TempDir folder;
    // This test sets the folder of records directly, so it keeps the previous values to put them
    // back at the end.
    const auto records = claims_folder();
    const auto work_dir = claimed_work_dir();
    write_file(folder / "elsewhere/folder", "kept");
    fs::create_symlink("elsewhere", folder / "linked");
    write_file(folder / "file", "kept");
    // In turn a plain file, a link to a real folder, and a path below a plain file, where no
    // folder can be made.
    for (const auto* obstacle : {"file", "linked", "file/claims"}) {
        set_claims_folder(folder / obstacle, folder.path());
        // The obstacle's name serves as the content, so a save that failed would leave the
        // previous round's word and be noticed.
        replace_file(folder / "work/a.json", obstacle);
        const ClaimHolder killed({"stage", (folder / "work/b.json").string()});
        const auto left = killed.made();
        killed.kill();
        remove_all_abandoned();
        remove_abandoned(folder / "work");
        EXPECT_EQ(read_file(folder / "work/a.json"), obstacle);
        EXPECT_TRUE(path_exists(left)) << "Unrecorded, so not swept: " << obstacle;
        fs::remove(left);
    }
    set_claims_folder(records, work_dir);
    EXPECT_THAT(files_under(folder.path()), ElementsAre("elsewhere/folder", "file", "work/a.json"));
    // The listing above leaves out this link to a folder, so it gets a check of its own.
    EXPECT_TRUE(fs::is_symlink(folder / "linked"));
    EXPECT_EQ(read_file(folder / "file"), "kept");
}

TEST(AbandonedFiles, AFolderOfRecordsThatCannotBeWrittenCostsNoSave)
{
    // As where two users' temp/ lead to one shared folder, and its claims are the other user's.
    const TempDir folder;
    const ClaimsOf claims(folder.path());
    // The folder has to exist before it can be made read-only.
    fs::create_directories(claims_folder());
    const ReadOnlyFileSystem unwritable(claims_folder());
    replace_file(folder / "a.json", "saved");
    // A save claims a file and a workspace claims a folder, so both kinds meet the unwritable
    // records.
    const TemporaryFolder workspace("workspace-", folder / "temp");
    EXPECT_EQ(read_file(folder / "a.json"), "saved");
    EXPECT_TRUE(is_folder(workspace.path()));
    EXPECT_THAT(files_under(claims_folder()), IsEmpty());
}

TEST(AbandonedFiles, WhatIsNotARecordAmongTheRecordsIsLeftAsItIs)
{
    const TempDir folder;
    const auto records = claims_folder();
    fs::create_directories(records);
    write_file(folder / "named", "kept");
    // It begins like a record of a file that exists, but 1,048,576 line breaks follow. Reading
    // just the beginning and acting on it would delete "named".
    const auto padded = fmt::format("file\n{}\n", (folder / "named").string()) + std::string(1 << 20, '\n');
    const std::vector<std::pair<std::string, std::string>> planted{
        {"0123456789abcdef.aaaaaaaa", padded},
        {"0123456789abcdef.bbbbbbbb", "file\n"},
        {"0123456789abcdef.cccccccc", std::string(1 << 20, '\0')}};
    for (const auto& [name, content] : planted)
        write_file(records / name, content);
    // Opening a pipe for reading normally waits for a writer, so a sweep that opened each entry
    // without a look at its type would hang here.
    ASSERT_EQ(::mkfifo((records / "0123456789abcdef.dddddddd").c_str(), 0600), 0);
    fs::create_directory(records / "0123456789abcdef.eeeeeeee");
    // Followed, this link would lead to the padded entry and so to a second chance of taking it
    // for a record.
    fs::create_symlink(records / "0123456789abcdef.aaaaaaaa", records / "0123456789abcdef.ffffffff");

    remove_all_abandoned();

    for (const auto& [name, content] : planted)
        EXPECT_EQ(read_file(records / name), content) << name;
    for (const auto* name : {"0123456789abcdef.dddddddd", "0123456789abcdef.eeeeeeee", "0123456789abcdef.ffffffff"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(records / name))) << name;
    EXPECT_EQ(read_file(folder / "named"), "kept");
    // The records folder in use lies outside this test's own folder, so the planted entries have
    // to be removed by hand.
    fs::remove_all(records);
}

/// A record of `path` that no process holds, filed as the launcher files its own: what another program could leave.
void plant_record(const fs::path& path, FileClaim::Kind kind)
{
    // The names from before the claim tell which record the claim adds.
    const auto before = files_under(claims_folder());
    // The claim lives to the end of the function, so its record is there to be copied. The copy
    // has a name of its own, one "x" longer, and stays behind.
    const FileClaim claim(path, kind);
    for (const auto& name : files_under(claims_folder())) {
        if (std::ranges::find(before, name) == before.end())
            fs::copy_file(claims_folder() / name, claims_folder() / (name + "x"));
    }
}

TEST(AbandonedFiles, ARecordClearsOnlyWhatTheLauncherMakesWhereItMakesIt)
{
    const TempDir folder;
    const auto work = folder / "work";
    const ClaimsOf claims(work);
    using enum FileClaim::Kind;
    // Beside the work directory, in its game folder, and of the names that the launcher gives its own, made long ago.
    const std::vector<std::pair<std::string, FileClaim::Kind>> players{
        {"beside/saves/World", Folder},
        {"beside.txt", File},
        {"work/game/options.txt", File},
        {"work/game/saves/World", Folder},
        {"work/game/mods/mod.jar.abcdefgh", File},
        {"work/game/mods/workspace-abcdefgh", Folder},
        {"work/temp/installers/workspace-abcdefgh", Folder},
        {"work/profiles/p1/saves/World.backup01", File},
        {"work/game/notes.txt.tmp.20261229", File},
        {"work/game/photo.20261229", File},
    };
    // The file that holds the player's words: level.dat inside a folder, or the entry itself.
    const auto content = [&](const std::string& name, FileClaim::Kind kind) {
        return kind == Folder ? folder / name / "level.dat" : folder / name;
    };
    // The records are planted before the files exist, so what the loop below writes was not there
    // when it was claimed.
    for (const auto& [name, kind] : players)
        plant_record(folder / name, kind);
    for (const auto& [name, kind] : players) {
        write_file(content(name, kind), "the player's");
        fs::last_write_time(content(name, kind), fs::file_time_type::clock::now() - 1h);
        // Set last, because writing level.dat into a folder renews the folder's own time.
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - 1h);
    }
    // Written by hand: one that leads out, and one as an earlier launcher wrote them, with an absolute path alone.
    write_file(claims_folder() / "0123456789abcdef.aaaaaaaa",
               fmt::format("folder\n{}\n../beside\n", claims_folder().string()));
    write_file(claims_folder() / "0123456789abcdef.bbbbbbbb", fmt::format("folder\n{}\n", folder / "beside"));
    // Older than the player's files, so that only what each record says it names keeps them.
    for (const auto& record : fs::directory_iterator(claims_folder()))
        fs::last_write_time(record.path(), fs::file_time_type::clock::now() - 2h);

    remove_all_abandoned();
    // The full sweep does not clear everything, such as what lies behind a link, so each parent
    // folder is also swept by name.
    for (const auto& [name, kind] : players)
        remove_abandoned((folder / name).parent_path());

    for (const auto& [name, kind] : players)
        EXPECT_EQ(read_file(content(name, kind)), "the player's") << name;
    EXPECT_THAT(files_under(claims_folder()), IsEmpty()) << "Each record goes, and what it names stays.";
}

TEST(Confine, RefusesWhateverLeavesTheFolder)
{
    using namespace std::string_literals;
    // The `s` literals keep the whole of "a\0b"; as a plain C string it would end after "a" and be
    // accepted. Backslashes count as separators and a drive letter is refused in the middle too.
    // "a/.." is refused although it only leads back to the folder itself.
    for (const auto& name :
         {"../a"s, "a/../../b"s, R"(..\a)"s, "/a"s, R"(\a)"s, "C:a"s, "a/C:b"s, ""s, "a/.."s, "a\0b"s})
        EXPECT_THROW(confine("/base", name), UnsafePathError) << name;
    // The backslash splits a and b, "." changes nothing and ".." takes b back, which leaves a and
    // the last name. The two dots within that name are not a step up.
    EXPECT_EQ(confine("/base", R"(a\b/./../1.14 Pre..x)"), "/base/a/1.14 Pre..x");
}

TEST(Confine, SeesThroughLinksOnDisk)
{
    const TempDir folder;
    // The link leads to the parent of the temporary folder, so "up/new" is outside although its
    // text begins with the folder's path.
    fs::create_directory_symlink("..", folder / "up");
    EXPECT_FALSE(resolves_inside(folder.path(), folder / "up/new"));
    // A path that does not exist yet can still be judged, which matters for files about to be
    // made.
    EXPECT_TRUE(resolves_inside(folder.path(), folder / "missing/new"));
}

TEST(FileRecord, CachesDigestsUntilToldToForget)
{
    const TempDir folder;
    FileObject file(write_file(folder / "a", "abc"), {.sha1 = "a9993e364706816aba3e25717850c26c9cd0d89d", .size = 3});
    EXPECT_TRUE(file.verify_sha1());
    EXPECT_TRUE(file.verify(HashAlgorithm::Md5, "900150983cd24fb0d6963f7d28e17f72"));
    // No SHA-256 was given, neither here nor at construction, and a missing expectation counts as
    // a mismatch.
    EXPECT_FALSE(file.verify(HashAlgorithm::Sha256));
    // The zero is not taken for the expected size: the file has 3 bytes and passes.
    EXPECT_TRUE(file.verify_size(0));

    const std::string several_blocks(300'000, 'x');
    write_file(file.path(), several_blocks);
    // The file on disk has changed, but the digest from the first check is still the one compared.
    EXPECT_TRUE(file.verify_sha1());
    file.invalidate_hash_cache();
    EXPECT_EQ(file.sha1(), digest_of(several_blocks));

    // A new path must not answer with the old path's digest. The call has to read the file, and as
    // there is none, it throws.
    file.replace_path(folder / "missing");
    EXPECT_THROW(file.sha1(), std::system_error);
}

TEST(FileRecord, IsEqualByPathAlone)
{
    const TempDir folder;
    const FileObject first(write_file(folder / "a", "1"));
    const FileObject second(write_file(folder / "b", "1"));
    EXPECT_NE(first, second);
    // The two differ in path but hold the same single character, which is_same accepts and
    // equality does not.
    EXPECT_TRUE(first.is_same(second));
    EXPECT_EQ(FileObject("x//./missing"), FileObject("x/missing"));
    // Equal objects need equal hashes to work as keys in unordered containers, so the hash has to
    // use the normalised path as well.
    EXPECT_EQ(FileObject("x//./missing").hash(), FileObject("x/missing").hash());
}

} // namespace
} // namespace brackwood
