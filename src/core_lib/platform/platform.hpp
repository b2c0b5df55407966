#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

// All that differs in code between operating systems is in this folder. Elsewhere a platform is a value, so that the
// rules of each can be tested on any.

namespace brackwood {

struct PlatformInfo {
    std::string platform_name; ///< "windows", "darwin" or "linux".
    std::string arch;          ///< In the system's own words and lower case: "amd64", "x86_64", "aarch64", "arm64".
    std::string os_version;

    bool is_windows() const { return platform_name == "windows"; }
    bool is_macos() const { return platform_name == "darwin"; }
    bool is_linux() const { return platform_name == "linux"; }

    /// Between the entries of a class path, and of PATH.
    char path_list_separator() const { return is_windows() ? ';' : ':'; }

    /// In the files that a player may open in an editor.
    const char* line_ending() const { return is_windows() ? "\r\n" : "\n"; }
};

const PlatformInfo& get_platform_info();

/// The first thing that `main` does: narrow strings become UTF-8, and a closed pipe an error instead of a signal.
void prepare_process();

std::optional<std::string> environment_variable(const std::string& name);
std::filesystem::path home_directory();
std::filesystem::path executable_path();

/// Bounds the memory that the calling process may take for its data, where `data_bytes` is given, and the processor
/// time that it may spend, for a helper that runs what it cannot trust itself with. False where the system cannot.
bool limit_this_process(std::optional<std::uint64_t> data_bytes, std::chrono::seconds processor_time);

/// The memory that a process holds in RAM. Absent where the system does not say, or the process has gone.
std::optional<std::uint64_t> resident_memory(std::int64_t pid);

/// Standard input and output carry bytes as they are, where the system would translate line endings.
void binary_standard_streams();

/// Names the calling thread for debuggers.
void name_this_thread(const std::string& name);

// Streams that no child process inherits. Null on failure, with `errno` set.
/// Only a regular file is read: a pipe or a device fails at once.
std::FILE* open_for_reading(const std::filesystem::path& path);
/// A `new_file` is created, and fails with EEXIST when anything is there, a link included.
std::FILE* open_for_writing(const std::filesystem::path& path, bool owner_only, bool new_file = false);

/// Whether this process may create files in the folder, as far as the system says without trying.
bool can_write_in(const std::filesystem::path& folder);

/// What tells one file or folder from every other while it exists, whatever its name: a copy has another, and a link
/// another than what it leads to. It outlives a remount, as of a USB drive after a power cut that comes back under
/// another device number, wherever the file system names itself.
struct FileIdentity {
    /// The file system's own name for itself where it keeps one (from its UUID on ext4 and btrfs, a volume's serial
    /// number on Windows), else the number of its device.
    std::uint64_t volume;
    std::uint64_t file;
    /// When it was made, where the system keeps that, in its own units: the number of a file that has gone is soon
    /// given to another.
    std::uint64_t born = 0;

    bool operator==(const FileIdentity&) const = default;
};

/// Of the entry at `path` itself: a link is never followed. Absent when nothing is there, or it cannot be looked at.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

/// As `open_for_writing` of a `new_file`, but `made` is told the identity of the file before its name is given to it,
/// where the system can make a file without a name: so no instant shows the file at its name unknown. Elsewhere the
/// file is made at its name, and `made` is told at once after.
std::FILE* create_known_file(const std::filesystem::path& path, bool owner_only,
                             const std::function<void(const FileIdentity&)>& made);

/// Waits until what was flushed is on the disk. False on failure, with `errno` set.
bool sync_to_disk(std::FILE* stream);

/// What a request for a file's blocks came to.
enum class BlockReservation {
    Reserved,
    Unsupported, ///< The file system cannot reserve blocks (ramfs, many FUSE and network mounts), or the system cannot.
    NoRoom,      ///< The disk, or the user's quota on it, has not that many: what it gave is held until given back.
};

/// Reserves on the disk the blocks that `length` bytes of the file from `offset` will take, so that every process that
/// asks the disk for its room sees them gone, and a write into them cannot find the disk full. The file keeps its size:
/// it shows what has been written, however the write ends.
BlockReservation reserve_blocks(std::FILE* stream, std::uint64_t offset, std::uint64_t length);

/// Gives back to the disk what `reserve_blocks` reserved past the end of the file, once what is buffered has reached
/// it; the file keeps its size and content. False on failure, with `errno` set.
bool give_back_unwritten_blocks(std::FILE* stream);

/// An exclusive lock on a file, for as long as this lives. The system gives it up when the process ends, however it
/// ends, and no child process inherits it.
class FileLock {
public:
    struct Options {
        /// Else a file that is not there is an error, so that a lock never brings back what another has removed.
        bool create = true;
        /// The file, where this process makes it or owns it, is made readable by every user whatever the umask, so that
        /// the processes of other users can lock it too. Where the system has no such modes, this does nothing.
        bool others_may_lock = false;
    };

    /// Absent while another holds the lock, in this process or another. Throws `std::system_error` when the file cannot
    /// be opened, or is not a regular file, or has other names too (another's file, whose mode it would change): no
    /// link is followed at its name, nor at its folder's where the system can open a folder that it may not read, and a
    /// pipe is never waited on. A lock needs no write, so a file that this process may only read is locked all the
    /// same.
    static std::optional<FileLock> try_lock(const std::filesystem::path& path, Options options);
    static std::optional<FileLock> try_lock(const std::filesystem::path& path) { return try_lock(path, {}); }

    /// The same on a folder itself, which needs no write anywhere. Throws `std::system_error` where the system has no
    /// such lock: on Windows, and on some network file systems.
    static std::optional<FileLock> try_lock_folder(const std::filesystem::path& folder);

    FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, NONE)) {}
    /// The lock held before goes with `other`.
    FileLock& operator=(FileLock&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~FileLock();

private:
    static constexpr std::intptr_t NONE = -1;

    explicit FileLock(std::intptr_t handle) : handle_(handle) {}

    std::intptr_t handle_; ///< A descriptor, or a handle on Windows.
};

/// A lock that every process on the machine meets by its name alone, whatever its user and wherever its files are, for
/// as long as this lives; the system gives it up however the process ends, and no child process inherits it. Any
/// process may take a name, so a lock of this kind orders those who mean well and can be withheld by one who does not.
class NamedLock {
public:
    /// Whether the system has such names: Linux does, in the abstract namespace of its local sockets.
    static bool supported();
    /// Absent while another holds it, or where the system cannot.
    static std::optional<NamedLock> try_lock(const std::string& name);

    NamedLock(NamedLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    NamedLock& operator=(NamedLock&&) = delete;
    ~NamedLock();

private:
    explicit NamedLock(int handle) : handle_(handle) {}

    int handle_;
};

} // namespace brackwood
