#include "core_lib/platform/platform.hpp"

#include "core_lib/common/text.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#include <sys/sysctl.h>
#else
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <array>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <limits>

namespace brackwood {

namespace {

PlatformInfo query_platform()
{
    utsname system{};
    ::uname(&system);
    PlatformInfo info{to_lower(system.sysname), to_lower(system.machine), system.version};
    if (info.is_linux())
        info.os_version = system.release;
#ifdef __APPLE__
    std::array<char, 64> product{};
    auto size = product.size() - 1;
    ::sysctlbyname("kern.osproductversion", product.data(), &size, nullptr, 0);
    info.os_version = product.data();
#endif
    return info;
}

#ifndef __APPLE__
/// ext2 to ext4 and btrfs name themselves from their UUID, which a remount under another device number keeps. Many
/// others give the number of their device, or nothing, which is then all there is to go by.
std::uint64_t volume_of(const struct statfs& system, const struct statx& status)
{
    std::array<std::uint32_t, 2> named{};
    static_assert(sizeof(named) == sizeof(system.f_fsid));
    std::memcpy(named.data(), &system.f_fsid, sizeof(named));
    if (named[0] != 0 || named[1] != 0)
        return (std::uint64_t{named[0]} << 32U) | named[1];
    return (std::uint64_t{status.stx_dev_major} << 32U) | status.stx_dev_minor;
}
#endif

/// Of `path` under `folder`, or of `folder` itself where `path` is empty. A link is never followed.
std::optional<FileIdentity> identity_at(int folder, const char* path)
{
#ifdef __APPLE__
    // The system's own name for a file system here is its device's number.
    struct stat status {};
    if ((*path ? ::fstatat(folder, path, &status, AT_SYMLINK_NOFOLLOW) : ::fstat(folder, &status)) != 0)
        return std::nullopt;
    const auto born = status.st_birthtimespec;
    return FileIdentity{.volume = static_cast<std::uint64_t>(status.st_dev),
                        .file = static_cast<std::uint64_t>(status.st_ino),
                        .born = static_cast<std::uint64_t>(born.tv_sec) * 1'000'000'000U +
                                static_cast<std::uint64_t>(born.tv_nsec)};
#else
    // The entry itself, a link included, so that its file system is the one that it is in.
    const int entry = *path ? ::openat(folder, path, O_PATH | O_NOFOLLOW | O_CLOEXEC) : folder;
    if (entry < 0)
        return std::nullopt;
    struct statx status {};
    struct statfs system {};
    const bool known =
        ::statx(entry, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &status) == 0 && ::fstatfs(entry, &system) == 0;
    if (entry != folder)
        ::close(entry);
    if (!known)
        return std::nullopt;
    // Where the file system keeps no time of birth, the number alone tells the file.
    const auto born = (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : statx_timestamp{};
    return FileIdentity{.volume = volume_of(system, status),
                        .file = static_cast<std::uint64_t>(status.stx_ino),
                        .born = static_cast<std::uint64_t>(born.tv_sec) * 1'000'000'000U + born.tv_nsec};
#endif
}

} // namespace

const PlatformInfo& get_platform_info()
{
    static const auto info = query_platform();
    return info;
}

void prepare_process()
{
    std::signal(SIGPIPE, SIG_IGN);
}

std::optional<std::string> environment_variable(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

fs::path home_directory()
{
    if (const auto home = environment_variable("HOME"); home && !home->empty())
        return *home;
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> texts{};
    ::getpwuid_r(::getuid(), &entry, texts.data(), texts.size(), &found);
    if (!found)
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), "No home folder");
    return entry.pw_dir;
}

fs::path executable_path()
{
#ifdef __APPLE__
    std::array<char, 4096> path{};
    auto size = static_cast<std::uint32_t>(path.size());
    _NSGetExecutablePath(path.data(), &size);
    return fs::canonical(path.data());
#else
    return fs::read_symlink("/proc/self/exe");
#endif
}

void name_this_thread(const std::string& name)
{
#ifdef __APPLE__
    ::pthread_setname_np(name.c_str());
#else
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
#endif
}

// Opening a pipe would wait for a writer, for ever if none comes, and a device may never end.
std::FILE* open_for_reading(const fs::path& path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return nullptr;
    struct stat status {};
    const int refusal = ::fstat(file, &status) != 0 ? errno
                        : S_ISREG(status.st_mode)   ? 0
                        : S_ISDIR(status.st_mode)   ? EISDIR
                                                    : EINVAL;
    std::FILE* stream = nullptr;
    if (refusal == 0) {
        ::fcntl(file, F_SETFL, ::fcntl(file, F_GETFL) & ~O_NONBLOCK);
        stream = ::fdopen(file, "rb");
    }
    if (!stream) {
        const int reason = refusal == 0 ? errno : refusal;
        ::close(file);
        errno = reason;
    }
    return stream;
}

std::FILE* open_for_writing(const fs::path& path, bool owner_only, bool new_file)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (new_file ? O_EXCL : O_TRUNC);
    const int file = ::open(path.c_str(), flags, owner_only ? 0600 : 0666);
    if (file < 0)
        return nullptr;
    // A file that was there already has kept its mode. Where the file system has no modes, this fails harmlessly.
    if (owner_only)
        ::fchmod(file, 0600);
    return ::fdopen(file, "wb");
}

bool can_write_in(const fs::path& folder)
{
    // A read-only file system answers EROFS, which is a no as well.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::optional<FileIdentity> file_identity(const fs::path& path)
{
    return identity_at(AT_FDCWD, path.c_str());
}

std::FILE* create_known_file(const fs::path& path, bool owner_only,
                             const std::function<void(const FileIdentity&)>& made)
{
    const auto identity = [](int file) { return identity_at(file, ""); };
#ifdef O_TMPFILE
    const auto folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (const int file = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, owner_only ? 0600 : 0666);
        file >= 0) {
        if (const auto known = identity(file)) {
            made(*known);
            // A name fails with EEXIST where anything stands, a link included, as O_EXCL does.
            const auto unnamed = fmt::format("/proc/self/fd/{}", file);
            if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                if (owner_only)
                    ::fchmod(file, 0600);
                return ::fdopen(file, "wb");
            }
            if (errno == EEXIST) {
                ::close(file);
                errno = EEXIST;
                return nullptr;
            }
        }
        ::close(file); // Without /proc, for one: made at its name instead.
    }
#endif
    std::FILE* stream = open_for_writing(path, owner_only, true);
    if (stream) {
        if (const auto known = identity(::fileno(stream)))
            made(*known);
    }
    return stream;
}

bool sync_to_disk(std::FILE* stream)
{
    return ::fsync(::fileno(stream)) == 0 || errno == EINVAL;
}

BlockReservation reserve_blocks(std::FILE* stream, std::uint64_t offset, std::uint64_t length)
{
#ifdef __linux__
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (length == 0)
        return BlockReservation::Reserved;
    if (offset > most || length > most - offset)
        return BlockReservation::NoRoom;
    // Past the end of the file, so that its size stays what has been written: a write cut short is never a file of the
    // right size with zeros at its end.
    int result = 0;
    do {
        result =
            ::fallocate(::fileno(stream), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return BlockReservation::Reserved;
    // A file too large for the file system is the write's own error to tell, and so is a failing disk.
    return errno == ENOSPC || errno == EDQUOT ? BlockReservation::NoRoom : BlockReservation::Unsupported;
#else
    (void)stream;
    (void)offset;
    (void)length;
    return BlockReservation::Unsupported;
#endif
}

bool give_back_unwritten_blocks(std::FILE* stream)
{
    if (std::fflush(stream) != 0)
        return false;
    // Truncating a file to its own size leaves it as it is, and ends what was reserved past its end.
    struct stat status {};
    const int file = ::fileno(stream);
    return ::fstat(file, &status) == 0 && ::ftruncate(file, status.st_size) == 0;
}

namespace {

/// The folder of a file, held open as itself: a link that takes its name meanwhile, or stood there, is not followed.
/// Where the system cannot open a folder that it may enter but not read, the file is reached by its whole path.
class FolderOf {
public:
    explicit FolderOf(const fs::path& path) : name_(path.native())
    {
#ifdef O_PATH
        const auto folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
        handle_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (handle_ < 0)
            throw std::system_error(errno, std::generic_category(), fmt::format("Unable to open {}", folder));
        name_ = path.filename().native();
#endif
    }
    ~FolderOf()
    {
        if (handle_ != AT_FDCWD)
            ::close(handle_);
    }
    FolderOf(const FolderOf&) = delete;
    FolderOf& operator=(const FolderOf&) = delete;

    int handle() const
    {
        return handle_;
    }
    /// What names the file from `handle()`.
    const char* name() const
    {
        return name_.c_str();
    }

private:
    int handle_ = AT_FDCWD;
    std::string name_;
};

} // namespace

// flock rather than fcntl: a lock of fcntl's would be lost as soon as any other descriptor of the file were closed, and
// flock's belong to the open file, so two of one process also exclude each other.
std::optional<FileLock> FileLock::try_lock(const fs::path& path, Options options)
{
    const FolderOf folder(path);
    // Whatever a link points to, even nothing, lies outside what the lock means, and opening a pipe without O_NONBLOCK
    // would wait for a reader. Neither a pipe nor a device holds a lock that another launcher would see.
    constexpr int SAFE = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int file = ::openat(folder.handle(), folder.name(), O_RDWR | SAFE | (options.create ? O_CREAT : 0), 0644);
    if (const int refused = errno; file < 0 && (refused == EACCES || refused == EROFS || refused == EPERM)) {
        file = ::openat(folder.handle(), folder.name(), O_RDONLY | SAFE);
        errno = refused; // What the player can act on: that the file cannot be written, or made.
    }
    if (file < 0)
        throw std::system_error(errno, std::generic_category(), fmt::format("Unable to open {}", path));
    FileLock lock(file);
    struct stat status {};
    if (::fstat(file, &status) != 0)
        throw std::system_error(errno, std::generic_category(), fmt::format("Unable to look at {}", path));
    if (!S_ISREG(status.st_mode))
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                fmt::format("Unable to lock {}, which is not a regular file", path));
    // A file of other names too is not one that this process made for a lock: its mode, which is changed below, is
    // that of whatever the other name is, such as a private file that a link in a shared folder leads to.
    if (status.st_nlink > 1)
        throw std::system_error(std::make_error_code(std::errc::too_many_links),
                                fmt::format("Unable to lock {}, which has other names too", path));
    // A umask of 077 would make it the maker's alone, and another user's launcher, unable to open it, would then lock
    // elsewhere and never meet this one. An earlier start may have made it so.
    constexpr mode_t READ_BY_ALL = S_IRUSR | S_IRGRP | S_IROTH;
    if (options.others_may_lock && (status.st_mode & READ_BY_ALL) != READ_BY_ALL && status.st_uid == ::geteuid())
        ::fchmod(file, (status.st_mode & ALLPERMS) | READ_BY_ALL);
    if (::flock(file, LOCK_EX | LOCK_NB) == 0)
        return lock;
    if (errno == EWOULDBLOCK)
        return std::nullopt;
    throw std::system_error(errno, std::generic_category(), fmt::format("Unable to lock {}", path));
}

std::optional<FileLock> FileLock::try_lock_folder(const fs::path& folder)
{
    const int file = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file < 0)
        throw std::system_error(errno, std::generic_category(), fmt::format("Unable to open {}", folder));
    FileLock lock(file);
    if (::flock(file, LOCK_EX | LOCK_NB) == 0)
        return lock;
    if (errno == EWOULDBLOCK)
        return std::nullopt;
    throw std::system_error(errno, std::generic_category(), fmt::format("Unable to lock {}", folder));
}

FileLock::~FileLock()
{
    if (handle_ != NONE)
        ::close(static_cast<int>(handle_));
}

bool NamedLock::supported()
{
#ifdef __linux__
    return true;
#else
    return false;
#endif
}

std::optional<NamedLock> NamedLock::try_lock(const std::string& name)
{
#ifdef __linux__
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return std::nullopt;
    // A name in the abstract namespace begins with a zero byte, lies in no folder, and is freed as its socket closes.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto length = std::min(name.size(), sizeof(address.sun_path) - 1);
    std::memcpy(&address.sun_path[1], name.data(), length);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        ::close(socket);
        return std::nullopt;
    }
    return NamedLock(socket);
#else
    (void)name;
    return std::nullopt;
#endif
}

NamedLock::~NamedLock()
{
    if (handle_ >= 0)
        ::close(handle_);
}

} // namespace brackwood
