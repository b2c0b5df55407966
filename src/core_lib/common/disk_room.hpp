#pragma once

#include "core_lib/common/text.hpp"

#include <cstdint>
#include <stdexcept>

namespace brackwood {

/// A write that would take its disk below the reserve. `what()` says what needed how much, and how much was free.
class NoRoomError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What every download and unpacking leaves free on the disk that it writes to, so that the game, its worlds and the
/// launcher's own documents can still be saved: 1 GiB, or a tenth of a disk smaller than 10 GiB.
std::uint64_t disk_reserve(std::uint64_t capacity);

struct DiskRoom {
    std::uint64_t capacity = 0;
    std::uint64_t available = 0; ///< What an ordinary user may still write.

    /// What may still be written before the reserve is reached.
    std::uint64_t above_reserve() const;
};

/// The disk that holds `path`, or its nearest folder that exists. Absent where the system cannot tell.
std::optional<DiskRoom> disk_room(const fs::path& path);

/// Throws `NoRoomError` where writing `bytes` more under `path` would take its disk below the reserve. `what` names the
/// file or archive for the message. A disk that cannot be asked is taken to have room: the write itself then fails.
void ensure_room(const fs::path& path, std::uint64_t bytes, std::string_view what);

/// "1.2 GiB", "800 MiB", "12 KiB", "512 bytes".
std::string byte_size_text(std::uint64_t bytes);

} // namespace brackwood
