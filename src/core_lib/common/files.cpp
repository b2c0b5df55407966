/*
 * Reads files in blocks and replaces them whole, so that a failure while writing leaves the old
 * file as it was. The replacing functions share one order of steps: claim a sibling's name, create
 * it, fill it, sync it if asked, close it and rename it over the target. OutputFile tracks the
 * bytes written and the room reserved beyond them, and gives back the surplus before the stream
 * closes. StagedFile holds its claim until the rename succeeds, and removes the sibling if it
 * never does.
 */
#include "core_lib/common/files.hpp"

#include "core_lib/common/disk_room.hpp"
#include "core_lib/log/logger.hpp"
#include "core_lib/platform/platform.hpp"

#include <cerrno>
#include <cstring>

namespace brackwood {

namespace {

constexpr std::size_t BLOCK_SIZE = std::size_t{128} * 1024;

[[noreturn]] void throw_errno(std::string_view action, const fs::path& path)
{
    // errno is taken first, since building the message could change it.
    const std::error_code code(errno, std::generic_category());
    throw FileError(code, fmt::format("Unable to {} {}: {}", action, path, code.message()));
}

int close_stream(std::FILE* stream)
{
    return std::fclose(stream);
}

/// The record goes to the launcher's own folder of records, which shares the disk of the work directory. Its failure is
/// told as the target's: the player knows neither the record nor the staged sibling, and the log keeps the record's
/// own error.
void claim(std::optional<FileClaim>& record, const fs::path& staged, const fs::path& target)
{
    // If this throws, the record stays empty, which tells the StagedFile destructor that nothing
    // at the staged path is its own to remove.
    try {
        record.emplace(staged);
    } catch (const std::system_error& error) {
        std::throw_with_nested(
            FileError(error.code(), fmt::format("Unable to write {}: {}", target, error.code().message())));
    }
}

void replace(const fs::path& path, const ReplaceOptions& options, const std::function<void(OutputFile&)>& fill)
{
    // Resolving the link first puts the sibling beside the real file, so the rename stays within
    // one folder. Without keep_link, the rename replaces the link itself.
    const auto target = options.keep_link ? linked_file(path) : path;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());

    StagedFile staged(target, staging_suffix(options.temp_suffix));
    auto output = staged.create(options.owner_only);
    fill(output);
    if (options.sync)
        output.sync();
    // Closing can still fail on buffered bytes, so it comes before the rename. On a throw, output
    // is destroyed before staged, so the stream is closed by the time the sibling is removed.
    output.close();
    staged.commit();
}

} // namespace

bool path_exists(const fs::path& path)
{
    std::error_code ignored;
    return fs::exists(path, ignored);
}

bool is_file(const fs::path& path)
{
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

bool is_folder(const fs::path& path)
{
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

// The link itself is looked at, so a link to a regular file gives false.
bool is_plain_file(const fs::path& path)
{
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() == fs::file_type::regular;
}

// A link that leads nowhere counts, and so does a path that cannot be examined: only a definite
// absence gives false.
bool anything_at(const fs::path& path)
{
    std::error_code failure;
    return fs::symlink_status(path, failure).type() != fs::file_type::not_found;
}

std::string posix_path(const fs::path& path)
{
    return (path.empty() ? fs::current_path() : fs::absolute(path)).generic_string();
}

std::string read_file(const fs::path& path, std::uint64_t most_bytes)
{
    const auto too_large = [&] {
        return FileError(std::errc::file_too_large,
                         fmt::format("Unable to read {}: it holds more than the {} bytes that are read of a file", path,
                                     most_bytes));
    };
    std::error_code unknown;
    const auto size = fs::file_size(path, unknown);
    // This refuses a large file before reading it. The check on each chunk covers a file that
    // grows or whose size is unknown.
    if (!unknown && size > most_bytes)
        throw too_large();
    std::string content;
    // Also spares the text the room that doubling would give it.
    content.reserve(unknown ? 0 : size);
    read_chunks(path, [&](std::string_view chunk) {
        // The content never exceeds the limit, so the subtraction cannot wrap. With a limit of 10
        // and 8 bytes held, a chunk of 2 fits and one of 3 throws.
        if (chunk.size() > most_bytes - content.size())
            throw too_large();
        content += chunk;
    });
    return content;
}

void read_chunks(const fs::path& path, const ChunkCallback& consume)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(open_for_reading(path), close_stream);
    if (!stream)
        throw_errno("read", path);
    std::setvbuf(stream.get(), nullptr, _IONBF, 0);

    const auto block = std::make_unique_for_overwrite<char[]>(BLOCK_SIZE);
    // The end shows only after a read falls short: 300 KiB arrives as 128, 128 and 44. An empty
    // file, or one of exactly 256 KiB, ends with an empty chunk, which the consumer must accept.
    while (!std::feof(stream.get())) {
        const auto count = std::fread(block.get(), 1, BLOCK_SIZE, stream.get());
        if (std::ferror(stream.get()))
            throw_errno("read", path);
        consume({block.get(), count});
    }
}

OutputFile::OutputFile(fs::path path, bool owner_only, bool new_file, fs::path shown_as)
    : path_(std::move(path)), shown_as_(shown_as.empty() ? path_ : std::move(shown_as)),
      stream_(open_for_writing(path_, owner_only, new_file), close_stream)
{
    if (!stream_)
        throw_errno("write", shown_as_);
}

OutputFile::OutputFile(std::FILE* stream, fs::path path, fs::path shown_as)
    : path_(std::move(path)), shown_as_(std::move(shown_as)), stream_(stream, close_stream)
{
    if (!stream_)
        throw_errno("write", shown_as_);
}

// The stream closes after this body, and a failure to close goes unreported here. Call close to
// learn of it.
OutputFile::~OutputFile()
{
    if (reserved_ahead() > 0)
        give_back_reserved();
}

void OutputFile::write(std::string_view bytes)
{
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream_.get()) != bytes.size())
        throw_errno("write", shown_as_);
    written_ += bytes.size();
}

BlockReservation OutputFile::reserve(std::uint64_t bytes)
{
    if (!stream_)
        return BlockReservation::Unsupported;
    // New room starts after whichever reaches further. With 50 bytes written and 100 reserved,
    // asking for 30 covers 100 to 130; with 120 written, it covers 120 to 150.
    const auto from = std::max(written_, reserved_end_);
    const auto reservation = reserve_blocks(stream_.get(), from, bytes);
    if (reservation == BlockReservation::Reserved)
        reserved_end_ = from + bytes;
    else if (reservation == BlockReservation::NoRoom)
        give_back_reserved(); // What the disk gave before it ran out.
    return reservation;
}

void OutputFile::give_back_reserved()
{
    if (!stream_)
        return;
    // Blocks reserved past the end of a file stay with it after it closes, until it is removed.
    if (!give_back_unwritten_blocks(stream_.get()))
        core_logger.warning("Unable to give back the room reserved for {}: {}", shown_as_, std::strerror(errno));
    reserved_end_ = written_;
}

void OutputFile::sync()
{
    // A file is synced once it is written, and then goes to the disk as it will stay.
    if (reserved_ahead() > 0)
        give_back_reserved();
    // The flush hands the C library's buffer to the system, which can only then put those bytes on
    // the disk.
    if (std::fflush(stream_.get()) != 0 || !sync_to_disk(stream_.get()))
        throw_errno("write", shown_as_);
}

void OutputFile::close()
{
    if (reserved_ahead() > 0)
        give_back_reserved();
    // The stream is gone even when fclose fails, so ownership is released first to prevent a
    // second close.
    if (std::fclose(stream_.release()) != 0)
        throw_errno("write", shown_as_);
}

StagedFile::StagedFile(fs::path target, std::string_view suffix)
    : target_(std::move(target)),
      path_(with_suffix(target_, suffix.empty() ? "." + generate_random_suffix() : std::string(suffix)))
{}

StagedFile::~StagedFile()
{
    // A claim still held means that no rename succeeded. The file is removed before the claim
    // member is destroyed, so that the record finds nothing at the path and goes too.
    std::error_code error;
    if (claim_ && is_file(path_) && !fs::remove(path_, error))
        core_logger.warning("Unable to remove the unfinished copy of {}: {}", target_, error.message());
}

OutputFile StagedFile::create(bool owner_only)
{
    claim(claim_, path_, target_);
    try {
        // The record knows the file by what it is before a kill could leave it at its name.
        return OutputFile(create_known_file(path_, owner_only, [&](const FileIdentity& made) { claim_->made(made); }),
                          path_, target_);
    } catch (const std::system_error& error) {
        // The name belongs to another's file, so the record must not outlive this. Resetting the
        // claim then keeps the destructor from removing that file.
        if (error.code() == std::errc::file_exists)
            claim_->disown();
        claim_.reset();
        throw;
    }
}

void StagedFile::commit()
{
    std::error_code error;
    fs::rename(path_, target_, error);
    if (error)
        throw FileError(error, fmt::format("Unable to replace {}: {}", target_, error.message()));
    // Reached only after the rename. When that fails, the claim stays and the destructor removes
    // the sibling.
    claim_.reset();
}

void replace_file(const fs::path& target, std::string_view content, const ReplaceOptions& options)
{
    replace(target, options, [&](OutputFile& output) { output.write(content); });
}

void replace_with_copy(const fs::path& source, const fs::path& target, const ReplaceOptions& options)
{
    // The source is read before the rename, so a missing one throws with the target untouched.
    replace(target, options,
            [&](OutputFile& output) { read_chunks(source, [&](std::string_view chunk) { output.write(chunk); }); });
}

void replace_with_copy_in_room(const fs::path& source, const fs::path& target, const ReplaceOptions& options)
{
    DiskGrant room(target, fmt::format("A copy of {}", source));
    // A missing source throws here, before any folder or sibling is made.
    const auto size = fs::file_size(source);
    room.take(size);
    replace(target, options, [&](OutputFile& output) {
        room.hold_in(output, size);
        read_chunks(source, [&](std::string_view chunk) {
            output.write(chunk);
            room.wrote(chunk.size());
        });
    });
}

std::optional<SkippedBackup> back_up_file(const fs::path& source, const fs::path& backup, const ReplaceOptions& options)
{
    const auto skipped = [&](BackupObstacle obstacle, std::string reason) {
        core_logger.warning("Saving {} without a backup at {}: {}", source, backup, reason);
        return SkippedBackup{.document = source, .path = backup, .obstacle = obstacle, .reason = std::move(reason)};
    };
    std::error_code unreadable;
    switch (fs::symlink_status(backup, unreadable).type()) {
    case fs::file_type::not_found:
    case fs::file_type::regular:
        break;
    case fs::file_type::directory:
        return skipped(BackupObstacle::Folder, "a folder stands there");
    case fs::file_type::symlink:
        return skipped(BackupObstacle::Link, "a link stands there");
    default:
        // A failed look has no type of its own and lands here with its error code, while a pipe or
        // a device comes without one.
        if (unreadable)
            return skipped(BackupObstacle::Failure, unreadable.message());
        return skipped(BackupObstacle::OtherEntry, "something other than a file stands there");
    }
    // Whatever takes the name after the look above is never written through either: the rename replaces a link
    // itself, and fails on a folder.
    try {
        replace_with_copy(source, backup,
                          {.sync = options.sync, .owner_only = options.owner_only, .temp_suffix = options.temp_suffix});
        // An empty result means the backup was made. Failures to write it are returned, not
        // thrown, and leave an earlier backup in place.
        return std::nullopt;
    } catch (const std::system_error& error) {
        return skipped(BackupObstacle::Failure, error.what());
    }
}

fs::path with_suffix(fs::path path, std::string_view suffix)
{
    // This appends without a separator: options.txt and .old give options.txt.old, in the same
    // folder.
    path += suffix;
    return path;
}

fs::path linked_file(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_symlink(path, error))
        return path;
    // A chain of links is followed to its end, and every step must exist, so a link to a missing
    // file throws.
    auto target = fs::canonical(path, error);
    if (error)
        throw FileError(error,
                        fmt::format("Unable to write {}: the link leads to no file ({})", path, error.message()));
    return target;
}

std::string staging_suffix(std::string_view label)
{
    // The random part gives each call its own sibling name, even for the same target and label.
    return std::string(label) + "." + generate_random_suffix();
}

} // namespace brackwood
