/*
 * Mounts a file system over a folder in a mount namespace of the calling thread, and leaves that
 * namespace again in the destructor, which therefore has to run on the same thread. The `kept`
 * files are read before the mount hides them and written into it afterwards. Only then is the room
 * used up or the mount made read-only.
 */
#include "support/full_disk.hpp"

#include "support/sandbox.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace brackwood {

namespace {

// Call it straight after the failed system call, since it reads `errno`.
[[noreturn]] void fail(const char* step)
{
    throw std::system_error(errno, std::generic_category(), fmt::format("Unable to {} for a full file system", step));
}

void use_up_the_room(const fs::path& folder)
{
    struct statvfs room {};
    if (::statvfs(folder.c_str(), &room) != 0)
        fail("measure the room");
    // The kept files may have taken the only page already.
    if (room.f_bavail == 0)
        return;
    const int filler = ::open((folder / ".filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::array<char, 512> block{};
    while (filler >= 0 && ::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
}

} // namespace

FullFileSystem::FullFileSystem(const fs::path& folder, const std::vector<std::string>& kept)
    : FullFileSystem(folder, kept, "tmpfs", "size=4096")
{
    use_up_the_room(folder);
}

FullFileSystem::FullFileSystem(const fs::path& folder, const std::vector<std::string>& kept, const char* type,
                               const std::string& options)
    : folder_(folder), working_dir_(fs::current_path())
{
    struct Copy {
        std::string name;
        std::string content;
        fs::perms modes;
        fs::file_time_type time;
    };
    std::vector<Copy> copies;
    for (const auto& name : kept)
        copies.push_back({name, read_file(folder / name), fs::status(folder / name).permissions(),
                          fs::last_write_time(folder / name)});

    // A namespace of the thread's own, whose mounts nobody else sees and which goes back when this does.
    outer_namespace_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (outer_namespace_ < 0 || ::unshare(CLONE_NEWNS) != 0)
        fail("leave the mount namespace");
    // Mounts are made private first, or the new one could spread to the namespace that the other
    // threads are in.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("full", folder.c_str(), type, MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        fail("mount");
    // The time is set last, because writing the content changes it.
    for (const auto& [name, content, modes, time] : copies) {
        write_file(folder / name, content);
        fs::permissions(folder / name, modes);
        fs::last_write_time(folder / name, time);
    }
}

FullFileSystem::~FullFileSystem()
{
    ::umount2(folder_.c_str(), MNT_DETACH);
    // Entering a namespace moves the thread to its root.
    ::setns(outer_namespace_, CLONE_NEWNS);
    ::close(outer_namespace_);
    std::error_code ignored;
    fs::current_path(working_dir_, ignored);
}

ReadOnlyFileSystem::ReadOnlyFileSystem(const fs::path& folder, const std::vector<std::string>& kept)
    : FullFileSystem(folder, kept, "tmpfs", "size=1m")
{
    // Read-only comes as a second step: with that flag on the first mount, the base class could
    // not copy the kept files in.
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
        fail("remount read-only");
}

} // namespace brackwood
