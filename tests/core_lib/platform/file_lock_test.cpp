/*
 * Checks file locks, folder locks and two functions that open files, using real files, links,
 * pipes and sockets in temporary folders. A lock lasts as long as the object that try_lock
 * returns, so the blocks and temporaries in the tests mark where it is given up. Besides the
 * result, most tests look at what is on disk afterwards, because a refused call must not create or
 * change anything.
 */
#include "core_lib/platform/platform.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace brackwood {
namespace {

TEST(FileLock, IsHeldByOneAtATimeAndGivenUpWhenItGoes)
{
    const TempDir folder;
    const auto path = folder / "launcher.lock";
    {
        const auto held = FileLock::try_lock(path);
        ASSERT_TRUE(held);
        // A lock that is already held gives an empty result, even within the same process;
        // exceptions are for paths that can't be locked.
        EXPECT_FALSE(FileLock::try_lock(path));
    }
    // The lock from the block is gone, and this one is a temporary that ends with the statement.
    EXPECT_TRUE(FileLock::try_lock(path));
    EXPECT_THROW(FileLock::try_lock(folder / "absent", {.create = false}), std::system_error);
    EXPECT_FALSE(path_exists(folder / "absent"));
}

TEST(FileLock, OnAFolderIsHeldByOneAtATimeThroughAnyPathToIt)
{
    const TempDir folder;
    const TempDir elsewhere;
    fs::create_directory_symlink(folder.path(), elsewhere / "link");
    {
        const auto held = FileLock::try_lock_folder(folder.path());
        ASSERT_TRUE(held);
        // The link is another path to the same folder, so the lock belongs to the folder and not
        // to the path.
        EXPECT_FALSE(FileLock::try_lock_folder(elsewhere / "link"));
        EXPECT_TRUE(FileLock::try_lock(folder / "launcher.lock")) << "A file in it has a lock of its own.";
    }
    EXPECT_TRUE(FileLock::try_lock_folder(folder.path()));
    EXPECT_THROW(FileLock::try_lock_folder(folder / "absent"), std::system_error);
    EXPECT_THROW(FileLock::try_lock_folder(folder / "launcher.lock"), std::system_error) << "Not a folder.";
}

/// Something else is where the lock would be. The lock takes none of them, waits on none, and creates nothing.
TEST(FileLock, TakesNothingButARegularFileOfItsOwnName)
{
    const TempDir folder;
    const TempDir outside;
    const auto path = folder / "launcher.lock";
    // A file of other names too is another's, such as a private one that a name in a shared folder leads to.
    const auto private_file = write_file(outside / "private", "theirs");
    // The narrow permissions are set here so that the last check can tell whether they were
    // widened.
    fs::permissions(private_file, fs::perms::owner_read | fs::perms::owner_write);
    // Each entry puts a different obstacle at the lock's path, and the loop below runs the same
    // checks on all of them.
    const std::function<void()> obstacles[]{
        [&] { fs::create_hard_link(private_file, path); },
        [&] { fs::create_directory(path); },
        [&] { fs::create_symlink(outside / "nowhere", path); },
        [&] { fs::create_symlink(write_file(outside / "file", "theirs"), path); },
        [&] { fs::create_directory_symlink(outside.path(), path); },
        [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
        [&] {
            // Binding creates the socket's file. At most size - 1 characters are copied into the
            // zeroed address, so the path stays terminated. Closing the socket leaves its file in
            // place.
            sockaddr_un address{.sun_family = AF_UNIX};
            path.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
            const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            ::close(listening);
        },
    };
    for (const auto& place : obstacles) {
        fs::remove_all(folder.path());
        fs::create_directory(folder.path());
        place();
        // Taken after the obstacle is placed, since one of them writes a file into the outside
        // folder itself.
        const auto before = files_under(outside.path());

        // symlink_status does not follow links, so a failure names the type of the obstacle and
        // not that of its target.
        EXPECT_THROW(FileLock::try_lock(path), std::system_error) << static_cast<int>(fs::symlink_status(path).type());
        EXPECT_THROW(FileLock::try_lock(path, {.create = false, .others_may_lock = true}), std::system_error);
        EXPECT_EQ(files_under(outside.path()), before);
        // The one entry is the obstacle: nothing was added beside it, and it was not removed.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
    }
    EXPECT_EQ(read_file(outside / "file"), "theirs");
    // others_may_lock makes a lock file readable by everyone. Applied through the hard link, that
    // would have opened up this file.
    EXPECT_EQ(fs::status(private_file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(FileLock, ThatOthersMayTakeIsReadableByEveryUserWhateverTheUmask)
{
    // Another user's process opens the file to lock it, and may only read it.
    const TempDir folder;
    const auto earlier = write_file(folder / "earlier.lock", "");
    fs::permissions(earlier, fs::perms::owner_read | fs::perms::owner_write);
    // A umask of 077 strips all rights of group and others from new files. It holds for the whole
    // process, so it is put back before the first assertion, which could leave the test early.
    const auto before = ::umask(077);
    const bool taken = FileLock::try_lock(folder / "made.lock", {.others_may_lock = true}) &&
                       FileLock::try_lock(earlier, {.others_may_lock = true}) &&
                       FileLock::try_lock(folder / "own.lock");
    ::umask(before);
    ASSERT_TRUE(taken);
    const auto mode = [&](const char* name) { return fs::status(folder / name).permissions(); };
    const auto by_all = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    EXPECT_EQ(mode("made.lock"), by_all);
    EXPECT_EQ(mode("earlier.lock"), by_all) << "What an earlier start made.";
    // Without the option the file stays with its owner.
    EXPECT_EQ(mode("own.lock"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(FileLock, MakesNothingThroughALinkWhereItsFolderWouldBe)
{
    const TempDir folder;
    const TempDir outside;
    fs::create_directory_symlink(outside.path(), folder / "data");
    // The link is in the middle of the path here, not at its end, and is refused as well.
    EXPECT_THROW(FileLock::try_lock(folder / "data/launcher.lock"), std::system_error);
    EXPECT_THAT(files_under(outside.path()), IsEmpty());
}

TEST(OpenForReading, FailsAtOnceOnAPipeThatNobodyWritesTo)
{
    const TempDir folder;
    const auto pipe = folder / "accounts.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // Opening a pipe for reading normally waits until somebody opens it for writing, so a plain
    // open would hang the test here.
    EXPECT_EQ(open_for_reading(pipe), nullptr);
    // errno has to be read before another call can change it.
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(open_for_reading(folder.path()), nullptr);
    EXPECT_EQ(errno, EISDIR);

    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_for_reading(write_file(folder / "a", "a")),
                                                               std::fclose);
    ASSERT_TRUE(file);
    EXPECT_EQ(std::fgetc(file.get()), 'a');
}

TEST(CreateKnownFile, TellsWhatTheFileIsBeforeItHasItsNameAndTakesNoNameThatIsTaken)
{
    const TempDir folder;
    const auto path = folder / "a.json.tmp.k3v9x0qa";
    std::optional<FileIdentity> told;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        create_known_file(path, true,
                          [&](const FileIdentity& made) {
                              // The callback runs while the path is still free, so the identity is
                              // known before anyone can find the file by name.
                              EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "Not named yet.";
                              told = made;
                          }),
        std::fclose);
    ASSERT_TRUE(file);
    // If the callback had never run, told would be empty and differ from the identity.
    EXPECT_EQ(told, file_identity(path));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    write_file(folder / "theirs", "theirs");
    fs::create_symlink(folder / "theirs", folder / "link");
    // One name is taken by the file made above, the other by a link, which is not followed: its
    // target keeps its content.
    for (const auto& taken : {path, folder / "link"}) {
        EXPECT_EQ(create_known_file(taken, false, [](const FileIdentity&) {}), nullptr) << taken;
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(read_file(folder / "theirs"), "theirs");
    EXPECT_THAT(files_under(folder.path()), ElementsAre("a.json.tmp.k3v9x0qa", "link", "theirs"));
}

} // namespace
} // namespace brackwood
