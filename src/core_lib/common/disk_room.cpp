#include "core_lib/common/disk_room.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/worker.hpp"
#include "core_lib/platform/platform.hpp"

#include <array>
#include <map>
#include <mutex>
#include <random>
#include <system_error>

namespace brackwood {
namespace {

constexpr std::uint64_t GIB = std::uint64_t{1} << 30U;

/// How much of a grant is reserved in its file at a time, with the disk asked before and after each step whether the
/// rest still fits. Two launchers that reserve in the same microsecond without a turn (`turn_on`) can take the disk
/// below its reserve by no more than a step, and the one that finds it so gives back what it has at once.
constexpr std::uint64_t RESERVE_STEP = std::uint64_t{4} << 20U;
constexpr int RESERVE_ATTEMPTS = 3;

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

/// How long a reservation waits for its turn on the disk before it goes on without one: another launcher holds the
/// turn for a few milliseconds at most. Once a turn has not come, those on the same disk for a while after take it
/// only where it is free at once, so that a program that keeps the name cannot make every write wait.
constexpr std::chrono::milliseconds TURN_WAIT{250};
constexpr std::chrono::seconds TURN_WITHHELD{10};

/// The launchers that reserve on one disk, of every user, take turns, so that none checks the room that another is
/// reserving at that instant. Absent where the turn cannot be had, and then the checks of each step are all that
/// there is.
std::optional<NamedLock> turn_on(std::uint64_t volume, std::chrono::steady_clock::time_point& withheld_until)
{
    if (!NamedLock::supported())
        return std::nullopt;
    const auto name = fmt::format("brackwood-disk-room-{:x}", volume);
    const auto now = std::chrono::steady_clock::now();
    const auto deadline = now < withheld_until ? now : now + TURN_WAIT;
    for (;;) {
        if (auto turn = NamedLock::try_lock(name))
            return turn;
        if (std::chrono::steady_clock::now() >= deadline) {
            withheld_until = std::chrono::steady_clock::now() + TURN_WITHHELD;
            return std::nullopt;
        }
        this_worker::sleep_for(std::chrono::milliseconds(1));
    }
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

/// What the grants on one file system hold between them outside the disk: what no file's reserved blocks hold yet.
/// Asking the disk and adding to this is one step under the lock, so that no two grants are both measured against the
/// same free space.
struct DiskGrant::Account {
    std::mutex mutex;
    std::uint64_t held = 0;
    std::uint64_t volume = 0;
    std::chrono::steady_clock::time_point turns_withheld_until; ///< See `turn_on`.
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
    auto& account = accounts[identity->volume];
    account.volume = identity->volume;
    return &account;
}

DiskGrant::DiskGrant(fs::path path, std::string what) : path_(std::move(path)), what_(std::move(what)) {}

DiskGrant::~DiskGrant()
{
    if (account_ && held_ > on_disk_) {
        const std::scoped_lock lock(account_->mutex);
        account_->held -= held_ - on_disk_;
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

void DiskGrant::hold_in(OutputFile& file, std::uint64_t bytes)
{
    if (!account_)
        return;
    std::unique_lock lock(account_->mutex);
    // What was reserved for this grant in a file that has closed since is the disk's again.
    const auto gone = on_disk_ - std::min(on_disk_, file.reserved_ahead());
    held_ -= gone;
    on_disk_ -= gone;
    const auto wanted = on_disk_ + std::min(bytes, held_ - on_disk_);
    const auto folder = nearest_existing(path_);
    for (int attempt = 1; on_disk_ < wanted; ++attempt) {
        if (const auto turn = turn_on(account_->volume, account_->turns_withheld_until);
            reserve_in(file, wanted - on_disk_, folder))
            return;
        // Two launchers that reserve in the same instant may both find the rest gone and both give back what they
        // have, so each tries again after a pause of its own, when the other's reservation shows or has gone.
        const auto room = room_of(folder).value_or(DiskRoom{});
        if (attempt == RESERVE_ATTEMPTS)
            throw NoRoomError(refusal(what_, held_, room, account_->held - held_));
        thread_local std::minstd_rand generator{std::random_device()()};
        lock.unlock();
        this_worker::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(5, 25)(generator)));
        lock.lock();
    }
}

bool DiskGrant::reserve_in(OutputFile& file, std::uint64_t bytes, const fs::path& folder)
{
    // What the account holds, the rest of this grant's among it, must fit above the reserve beside what the disk has
    // given to every other writer, of this process or another, before each step and after it.
    const auto fits = [&] {
        const auto room = room_of(folder);
        return !room || (room->available >= disk_reserve(room->capacity) && room->above_reserve() >= account_->held);
    };
    for (std::uint64_t reserved = 0; reserved < bytes;) {
        const auto step = std::min(RESERVE_STEP, bytes - reserved);
        const auto reservation = fits() ? file.reserve(step) : BlockReservation::NoRoom;
        if (reservation == BlockReservation::Unsupported)
            return true; // The account holds the rest, as it holds everything on such a disk.
        if (reservation == BlockReservation::Reserved) {
            reserved += step;
            account_->held -= step;
            on_disk_ += step;
        }
        if (reservation == BlockReservation::NoRoom || !fits()) {
            file.give_back_reserved();
            account_->held += on_disk_;
            on_disk_ = 0;
            return false;
        }
    }
    return true;
}

void DiskGrant::wrote(std::uint64_t bytes)
{
    const auto written = std::min(bytes, held_);
    if (written == 0)
        return;
    const std::scoped_lock lock(account_->mutex);
    // A file's reserved blocks are what its writes fill first.
    const auto from_disk = std::min(written, on_disk_);
    on_disk_ -= from_disk;
    account_->held -= written - from_disk;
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
