#pragma once

#include "core_lib/common/text.hpp"

#include <cstdint>
#include <stdexcept>

namespace brackwood {

/// A write that would take its disk below the reserve. `what()` says what needed how much, how much was free, and how
/// much of that the writes under way already hold.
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

/// The disk that holds `path`, or its nearest folder that exists. Absent where the system cannot tell, and where the
/// file system tells no size (ramfs, many FUSE mounts): its room is unknown, not none, and a write there fails only if
/// the disk itself refuses it.
std::optional<DiskRoom> disk_room(const fs::path& path);

class OutputFile;

/// Room on a disk that one writer has been promised and has not written yet. Everything that the launcher writes at
/// once draws on one account for each file system: what each grant holds counts against the next, so two writers that
/// would each fit alone cannot both start and fill the disk between them. Other launchers, other users and the game
/// write on the same disk and see none of that account, so a grant is moved into the blocks of the file that it is for
/// (`hold_in`) as soon as that file is open: the disk itself holds it then, and everyone who asks it sees the room
/// gone. On a file system that cannot reserve blocks, the account alone holds it. What is written leaves the grant, as
/// the disk itself shows it from then on; the rest is given back when the grant ends, however the write ended.
class DiskGrant {
public:
    /// Holds nothing yet on the disk of `path`, which is the file to be written or its folder. `what` names the file
    /// or archive in a refusal.
    DiskGrant(fs::path path, std::string what);
    ~DiskGrant();
    DiskGrant(const DiskGrant&) = delete;
    DiskGrant& operator=(const DiskGrant&) = delete;

    /// Adds `bytes` to the grant, or throws `NoRoomError` and takes nothing where they do not fit above the reserve
    /// beside what every other grant on the disk holds. A disk whose room is unknown grants whatever is asked.
    void take(std::uint64_t bytes);

    /// The next `bytes` that `file` takes are of this grant: as much of them as the grant holds outside the disk is
    /// reserved in the file's blocks, past what it has written and reserved already. Throws `NoRoomError` where the
    /// disk has given that room to another writer since it was granted, and then holds as before, in the account. What
    /// a file was reserved and did not write is given back by its close, and leaves the grant at the next `hold_in`.
    void hold_in(OutputFile& file, std::uint64_t bytes);

    /// `bytes` more have been written, and no longer need holding.
    void wrote(std::uint64_t bytes);

    /// Granted and not yet written.
    std::uint64_t held() const { return held_; }

private:
    struct Account;

    /// That of the disk that holds `folder`, or null where it cannot be told.
    static Account* account_of(const fs::path& folder);

    /// Reserves `bytes` more in `file` a step at a time, under the account's lock. False where the room was not there,
    /// having given back what this grant had in the file.
    bool reserve_in(OutputFile& file, std::uint64_t bytes, const fs::path& folder);

    fs::path path_;
    std::string what_;
    Account* account_ = nullptr; ///< That of the disk of the first `take`, for as long as the process runs.
    std::uint64_t held_ = 0;
    std::uint64_t on_disk_ = 0; ///< Of `held_`, what a file's reserved blocks hold, and the account does not.
};

/// Throws `NoRoomError` where writing `bytes` more under `path` would take its disk below the reserve, counting what
/// the writes under way hold. `what` names the file or archive for the message. For a write small enough to need no
/// grant of its own; a disk that cannot be asked is taken to have room, and the write itself then fails.
void ensure_room(const fs::path& path, std::uint64_t bytes, std::string_view what);

/// "1.2 GiB", "800 MiB", "12 KiB", "512 bytes".
std::string byte_size_text(std::uint64_t bytes);

} // namespace brackwood
