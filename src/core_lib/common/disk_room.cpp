#include "core_lib/common/disk_room.hpp"

#include "core_lib/platform/platform.hpp"

#include <array>
#include <map>
#include <mutex>
#include <system_error>

namespace brackwood {
namespace {

constexpr std::uint64_t GIB = std::uint64_t{1} << 30U;

/// A download's folder may not exist yet: its disk is that of the nearest folder that does.
fs::path nearest_existing(const fs::path& path)
{
    std::error_code error;
    auto folder = path.empty() ? fs::current_path(error) : path;
    while (!fs::exists(fs::symlink_status(folder, error)) && folder.has_relative_path())
        folder = folder.parent_path();
    return folder;
}

std::optional<DiskRoom> room_of(const fs::path& folder)
{
    std::error_code error;
    const auto space = fs::space(folder, error);
    // A capacity of -1 is the library's word for one that the system did not give; ramfs and many FUSE mounts give
    // one of no blocks at all, and hold whatever they are given until the machine has no memory left.
    if (error || space.capacity == 0 || space.capacity == static_cast<std::uintmax_t>(-1))
        return std::nullopt;
    return DiskRoom{.capacity = space.capacity, .available = space.available};
}

std::string refusal(std::string_view what, std::uint64_t bytes, const DiskRoom& room, std::uint64_t held)
{
    auto message =
        fmt::format("{} needs {}, but only {} is free on its disk, which must keep {} free", what,
                    byte_size_text(bytes), byte_size_text(room.available), byte_size_text(disk_reserve(room.capacity)));
    if (held > 0)
        message += fmt::format(", and {} of it is held for the writes under way", byte_size_text(held));
    return message;
}

} // namespace

std::uint64_t disk_reserve(std::uint64_t capacity)
{
    return capacity < 10 * GIB ? capacity / 10 : GIB;
}

std::uint64_t DiskRoom::above_reserve() const
{
    const auto reserve = disk_reserve(capacity);
    return available > reserve ? available - reserve : 0;
}

std::optional<DiskRoom> disk_room(const fs::path& path)
{
    return room_of(nearest_existing(path));
}

/// What the grants on one file system hold between them. Asking the disk and adding to this is one step under the
/// lock, so that no two grants are both measured against the same free space.
struct DiskGrant::Account {
    std::mutex mutex;
    std::uint64_t held = 0;
};

/// The file system's own name for itself, which every folder and bind mount of it shares, names its account.
DiskGrant::Account* DiskGrant::account_of(const fs::path& folder)
{
    std::error_code error;
    const auto resolved = fs::canonical(folder, error);
    const auto identity = error ? std::nullopt : file_identity(resolved);
    if (!identity)
        return nullptr;
    // A handful, kept for the life of the process.
    static std::mutex accounts_mutex;
    static std::map<std::uint64_t, Account> accounts;
    const std::scoped_lock lock(accounts_mutex);
    return &accounts[identity->volume];
}

DiskGrant::DiskGrant(fs::path path, std::string what) : path_(std::move(path)), what_(std::move(what)) {}

DiskGrant::~DiskGrant()
{
    if (account_ && held_ > 0) {
        const std::scoped_lock lock(account_->mutex);
        account_->held -= held_;
    }
}

void DiskGrant::take(std::uint64_t bytes)
{
    const auto folder = nearest_existing(path_);
    if (!account_)
        account_ = account_of(folder);
    if (!account_)
        return;
    const std::scoped_lock lock(account_->mutex);
    const auto room = room_of(folder);
    if (!room)
        return;
    const auto above = room->above_reserve();
    if (bytes > above || account_->held > above - bytes)
        throw NoRoomError(refusal(what_, bytes, *room, account_->held));
    account_->held += bytes;
    held_ += bytes;
}

void DiskGrant::wrote(std::uint64_t bytes)
{
    const auto written = std::min(bytes, held_);
    if (written == 0)
        return;
    const std::scoped_lock lock(account_->mutex);
    account_->held -= written;
    held_ -= written;
}

void ensure_room(const fs::path& path, std::uint64_t bytes, std::string_view what)
{
    DiskGrant(path, std::string(what)).take(bytes);
}

std::string byte_size_text(std::uint64_t bytes)
{
    constexpr std::array<std::string_view, 4> UNITS{"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) {
        return fmt::format("{} bytes", bytes);
    }
    auto value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < UNITS.size()) {
        value /= 1024;
        ++unit;
    }
    return value < 10 ? fmt::format("{:.1f} {}", value, UNITS[unit]) : fmt::format("{:.0f} {}", value, UNITS[unit]);
}

} // namespace brackwood
