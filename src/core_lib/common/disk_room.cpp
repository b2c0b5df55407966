#include "core_lib/common/disk_room.hpp"

#include <array>
#include <system_error>

namespace brackwood {
namespace {

constexpr std::uint64_t GIB = std::uint64_t{1} << 30U;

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
    std::error_code error;
    auto folder = path.empty() ? fs::current_path(error) : path;
    // A download's folder may not exist yet: its disk is that of the nearest folder that does.
    while (!fs::exists(fs::symlink_status(folder, error)) && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    const auto space = fs::space(folder, error);
    if (error || space.capacity == static_cast<std::uintmax_t>(-1)) {
        return std::nullopt;
    }
    return DiskRoom{.capacity = space.capacity, .available = space.available};
}

void ensure_room(const fs::path& path, std::uint64_t bytes, std::string_view what)
{
    const auto room = disk_room(path);
    if (!room || bytes <= room->above_reserve()) {
        return;
    }
    throw NoRoomError(fmt::format("{} needs {}, but only {} is free on its disk, which must keep {} free", what,
                                  byte_size_text(bytes), byte_size_text(room->available),
                                  byte_size_text(disk_reserve(room->capacity))));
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
