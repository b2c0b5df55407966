#pragma once

#include "core_lib/common/disk_room.hpp"
#include "core_lib/common/text.hpp"

#include <functional>
#include <memory>
#include <stdexcept>

struct zip;

namespace brackwood {

/// A file that is no ZIP archive, or a member that is missing, damaged or encrypted.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What listing the directory of an archive may take from memory. libzip holds some 240 bytes of records for each
/// member, beside its name, and 32 for each extra field of the directory, before anyone can count them: a client jar
/// of 33,000 members takes 11 MiB, and one of 100,000 takes 34 MiB.
inline constexpr std::uint64_t MAX_LISTING_BYTES = std::uint64_t{128} * 1024 * 1024;

/// As much for a natives jar or an installer, which hold under a hundred members and a few thousand: one of tens of
/// thousands is built to stall the launcher and litter the disk.
inline constexpr std::uint64_t SMALL_ARCHIVE_LISTING_BYTES = std::uint64_t{8} * 1024 * 1024;

/// A ZIP archive open for reading, by one thread at a time. File-access failures are `std::system_error`.
class ZipArchive {
public:
    /// Throws `ArchiveError` for an archive whose directory would take more than `listing_bytes` to list, before
    /// reading it.
    explicit ZipArchive(fs::path path, std::uint64_t listing_bytes = MAX_LISTING_BYTES);

    /// As stored, in the archive's order. A folder's name ends with "/".
    std::vector<std::string> names() const;
    bool contains(const std::string& name) const;
    std::string read(const std::string& name) const;

    /// Holds the room on the disk of `destination` for unpacking every member, at the sizes that the directory
    /// declares, until the archive is closed, and `extract` draws on it, moving each member's part into the blocks of
    /// the file that it writes. Throws `NoRoomError` where that room is not
    /// there above the reserve beside what the other writes under way hold. Asks only the archive's directory.
    void check_room(const fs::path& destination) const;

    /// Writes a member as a plain file in one step, creating its folder. A file that already holds the same bytes is
    /// left alone, as a running game may have it loaded.
    void extract(const std::string& name, const fs::path& target, bool sync = false) const;

private:
    void stream(const std::string& name, const std::function<void(std::string_view)>& consume) const;
    bool matches_file(const std::string& name, const fs::path& file) const;
    /// As the archive's directory gives it; absent for a member that it does not list.
    std::optional<std::uint64_t> declared_size(const std::string& name) const;

    fs::path path_;
    std::unique_ptr<zip, void (*)(zip*)> handle_;
    /// Taken by `check_room` and drawn on by `extract`: the disk's account, not the archive's state.
    mutable std::optional<DiskGrant> room_;
};

struct UnzipOptions {
    std::vector<std::string> exclude;                ///< Members whose names begin with one of these are skipped.
    bool flatten = false;                            ///< Every file lands in the destination itself, which must exist.
    bool sync = false;                               ///< Each file is on the disk before it gets its name.
    std::uint64_t listing_bytes = MAX_LISTING_BYTES; ///< As for `ZipArchive`.
};

/// Where `unzip` puts a member, relative to the destination: roots, drives, "." and ".." are dropped, and for Windows
/// what it forbids in names. Absent for a member that is skipped; empty when nothing is left of the name.
std::optional<fs::path> member_destination(std::string_view name, const UnzipOptions& options, bool windows);

/// Unpacks with `ZipArchive::extract`, once `ZipArchive::check_room` passes. Nothing lands outside `destination`.
void unzip(const fs::path& filepath, const fs::path& destination, const UnzipOptions& options = {});

/// Tests only the archive's end record and the start of its directory, and that `ZipArchive` would list it. Never
/// throws.
bool is_valid_zipfile(const fs::path& path);

} // namespace brackwood
