#pragma once

#include "core_lib/common/exception.hpp"
#include "core_lib/common/file_claim.hpp"
#include "core_lib/common/in_memory.hpp"
#include "core_lib/platform/platform.hpp"

#include <cstdio>
#include <functional>
#include <memory>

// Every failure here is a `std::system_error`. Narrow strings are UTF-8 on every system, so `path / text` and
// `path.string()` are safe to use.

namespace brackwood {

using ChunkCallback = std::function<void(std::string_view chunk)>;

// These follow links, and answer false where the file system gives an error.
bool path_exists(const fs::path& path);
bool is_file(const fs::path& path);
bool is_folder(const fs::path& path);
/// A regular file at the path itself, and not at the end of a link.
bool is_plain_file(const fs::path& path);
/// Whether anything at all stands at the path, which is not followed: a link that leads nowhere counts, and so does an
/// entry that cannot be looked at. Only a name that holds nothing is free for a new file.
bool anything_at(const fs::path& path);

/// Absolute and with forward slashes; links and ".." are left as they are.
std::string posix_path(const fs::path& path);

/// A file larger than `most_bytes` is refused by its size, before any of it is read, with the error of a file that
/// cannot be read (`std::errc::file_too_large`); so is one that grows past it while it is read.
std::string read_file(const fs::path& path, std::uint64_t most_bytes = MAX_BYTES_IN_MEMORY);
void read_chunks(const fs::path& path, const ChunkCallback& consume);

/// A file being written. Only `close` tells whether everything reached it.
class OutputFile {
public:
    /// A `new_file` is created, and is an error if anything is there already, even a link. Errors name `shown_as`
    /// where one is given: the file that the written one stands in for.
    explicit OutputFile(fs::path path, bool owner_only = false, bool new_file = false, fs::path shown_as = {});
    /// Takes `stream`, just opened on `path`. A null one throws the error in `errno`.
    OutputFile(std::FILE* stream, fs::path path, fs::path shown_as);

    /// Gives back what is reserved and not written.
    ~OutputFile();
    OutputFile(OutputFile&&) noexcept = default;
    OutputFile& operator=(OutputFile&&) = delete;

    void write(std::string_view bytes);
    /// Both give back what is reserved and not written, too.
    void sync();
    void close();

    /// Reserves the disk's blocks for the next `bytes`, past what is written and reserved already (`reserve_blocks`).
    /// A file that is closed cannot reserve.
    BlockReservation reserve(std::uint64_t bytes);
    /// Reserved and not yet written.
    std::uint64_t reserved_ahead() const { return reserved_end_ > written_ ? reserved_end_ - written_ : 0; }
    /// Gives back what is reserved and not written; the file keeps what it holds.
    void give_back_reserved();

private:
    fs::path path_;
    fs::path shown_as_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream_;
    std::uint64_t written_ = 0;
    std::uint64_t reserved_end_ = 0; ///< Where the blocks reserved for the file end.
};

/// A sibling of a file, in which its next content is prepared. It is removed unless it was committed, and it is claimed
/// from before it is made, so that what a killed process left of it is cleared by `remove_abandoned`. Its errors and
/// warnings name the target: the sibling is a name that the player never chose and will never find.
class StagedFile {
public:
    /// The sibling is named `target` plus `suffix`, by default a point and a random part. Creates nothing.
    explicit StagedFile(fs::path target, std::string_view suffix = {});
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const fs::path& path() const { return path_; }

    /// Claims and creates the sibling, which must not exist yet, so that no two writers ever share one. What was there
    /// instead is not this one's to remove.
    OutputFile create(bool owner_only = false);

    /// Renames the sibling over the target in one step.
    void commit();

private:
    fs::path target_;
    fs::path path_;
    std::optional<FileClaim> claim_; ///< Absent until the sibling is made, and once it is no longer there.
};

struct ReplaceOptions {
    bool sync = true;        ///< Off for content that a digest protects and a download restores.
    bool owner_only = false; ///< For the file and its sibling.
    /// For a document that the player may have linked elsewhere: the link stays, and the file that it leads to is
    /// replaced, staged beside that file. A link that leads to no file is an error, so it is never replaced.
    bool keep_link = false;
    /// Put before the random part of the sibling's name, as in "accounts.json.tmp.k3v9x0qa".
    std::string temp_suffix;
};

/// Replaces a file in one step, creating its folder: whatever happens, it holds the old content or the new. The
/// sibling in which the new content is staged has a name of its own, so writers that meet never share one.
void replace_file(const fs::path& target, std::string_view content, const ReplaceOptions& options = {});

/// The same, with the content of another file.
void replace_with_copy(const fs::path& source, const fs::path& target, const ReplaceOptions& options = {});
/// The same for a file of the game's (an installer's artifact, an asset, a player's mod): its room is held above the
/// disk's reserve beside every other write, as a download's is, or `NoRoomError` is thrown before anything is written.
/// A document's backup takes none, since the reserve is kept for the documents.
void replace_with_copy_in_room(const fs::path& source, const fs::path& target, const ReplaceOptions& options = {});

/// What kept a document's backup from being made.
enum class BackupObstacle {
    Folder,
    Link,
    OtherEntry, ///< A pipe, a socket or a device.
    Failure,    ///< The name was free or a file, and the copy failed.
};

struct SkippedBackup {
    fs::path document;
    fs::path path;
    BackupObstacle obstacle;
    std::string reason; ///< The system's account, for the log.
};

/// Copies a document to its backup, which is the launcher's own file: staged anew and renamed over the name only where
/// that holds nothing or a regular file, so that no link there is ever written through and nothing but an old backup is
/// replaced. `keep_link` is not taken. The backup is a courtesy that no save waits for, so this throws nothing: it
/// logs and answers why none was made.
std::optional<SkippedBackup> back_up_file(const fs::path& source, const fs::path& backup,
                                          const ReplaceOptions& options);

/// `path` with `suffix` added to its whole name.
fs::path with_suffix(fs::path path, std::string_view suffix);

/// The file that a document's path names: the path itself, or the file that a link there leads to.
/// Throws `FileError` for a link that leads to no file.
fs::path linked_file(const fs::path& path);

/// `label`, a point and a random part: the suffix of a sibling in which one save of a document stages its content.
std::string staging_suffix(std::string_view label);

} // namespace brackwood
