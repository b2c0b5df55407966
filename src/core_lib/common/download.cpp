#include "core_lib/common/download.hpp"

#include "core_lib/common/archive.hpp"
#include "core_lib/common/attempt.hpp"
#include "core_lib/common/disk_room.hpp"
#include "core_lib/common/file_claim.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/pool.hpp"
#include "core_lib/common/worker.hpp"

#include <atomic>

namespace brackwood {

namespace {

/// The digests that a record expects, computed while its body arrives.
class DigestChecks {
public:
    DigestChecks(const FileObject& file, bool enabled)
    {
        using enum HashAlgorithm;
        for (const auto algorithm : {Sha256, Sha1, Md5, Sha512}) {
            if (enabled && !file.expected(algorithm).empty())
                checks_.push_back({algorithm, std::string(file.expected(algorithm)), Digest(algorithm)});
        }
    }

    void update(std::string_view chunk)
    {
        for (auto& check : checks_)
            check.digest.update(chunk);
    }

    /// Names the file that was asked for, whose sibling the body went to.
    void verify(const FileObject& file)
    {
        for (auto& [algorithm, expected, digest] : checks_) {
            if (const auto actual = digest.finish(); actual != expected)
                throw HashMismatchException(name_of(algorithm), actual, expected, file.posix_path());
        }
        if (checks_.empty())
            core_logger.warning("Hash is not checked for file: {}", file.posix_path());
        else
            core_logger.debug("File hash is match as the expected hash.");
    }

private:
    struct Check {
        HashAlgorithm algorithm;
        std::string expected;
        Digest digest;
    };

    std::vector<Check> checks_;
};

std::string free_suffix(const fs::path& destination, int tries)
{
    std::string suffix;
    const auto gen_random = [&] {
        suffix = "." + generate_random_suffix();
        if (anything_at(with_suffix(destination, suffix)))
            throw FileError(std::errc::file_exists, "File already exists");
    };
    if (!attempt(gen_random, {.retry = tries, .report = std::bind_front(&Logger::log, core_logger)}))
        throw DownloadException("Failed to generate unique temp file suffix");
    return suffix;
}

bool has_digest(const FileObject& file)
{
    using enum HashAlgorithm;
    return std::ranges::any_of(std::array{Sha1, Sha256, Sha512, Md5},
                               [&](HashAlgorithm algorithm) { return !file.expected(algorithm).empty(); });
}

/// A library, a native or a client jar often comes without a digest, and then an error page or a body cut short must
/// not pass for it. An archive's directory is at its end, so a body cut short has none.
void require_archive(const fs::path& written, const FileObject& file)
{
    const auto extension = to_lower(file.extension());
    if ((extension == ".jar" || extension == ".zip") && !is_valid_zipfile(written))
        throw DownloadException(
            fmt::format("An error occurred while downloading file {}. What arrived is not a ZIP archive", *file.url));
}

bool has_recorded_size(const FileObject& file)
{
    return file.expected_size.value_or(0) > 0;
}

/// The smaller of the sizes that the record and the answer give, where either gives one.
std::optional<std::uint64_t> known_size(const FileObject& file, const HttpResponse& head)
{
    std::optional<std::uint64_t> known;
    if (has_recorded_size(file))
        known = file.expected_size;
    // A compressed body's declared length is that of its compressed form.
    if (head.content_length && !head.compressed)
        known = std::min(known.value_or(*head.content_length), *head.content_length);
    return known;
}

/// How much room on its disk a body of no known size takes at a time, since nothing tells what it needs in all: asking
/// the disk costs a system call, which is nothing against a few MiB.
constexpr std::uint64_t ROOM_STEP = std::uint64_t{4} << 20U;

/// What the downloads of no known size have written between them while they are in flight. Each alone may go to the
/// cap, but ten endless ones side by side must not take ten times it.
std::atomic<std::uint64_t> unrecorded_bytes_in_flight{0};

/// One download's part of `unrecorded_bytes_in_flight`, given back when it ends, however it ends.
class UnrecordedShare {
public:
    explicit UnrecordedShare(std::uint64_t budget) : budget_(budget) {}
    ~UnrecordedShare() { unrecorded_bytes_in_flight -= held_; }
    UnrecordedShare(const UnrecordedShare&) = delete;
    UnrecordedShare& operator=(const UnrecordedShare&) = delete;

    void take(std::uint64_t count)
    {
        auto before = unrecorded_bytes_in_flight.load();
        do {
            if (count > budget_ || before > budget_ - count)
                throw std::length_error(fmt::format("The answer gives no size, and goes on past the {} that the "
                                                    "downloads of no known size may write between them",
                                                    byte_size_text(budget_)));
        } while (!unrecorded_bytes_in_flight.compare_exchange_weak(before, before + count));
        held_ += count;
    }

private:
    std::uint64_t budget_;
    std::uint64_t held_ = 0;
};

/// Into the staged sibling, or else in place. A file whose size is known holds its room on the disk before anything is
/// written, in its own blocks from the moment that it is made; one of no known size takes a share of the budget, and
/// room a step at a time. What arrives beyond the file's size, or beyond the share, is never written.
void transfer(const FileObject& file, StagedFile* staged, std::optional<UnrecordedShare>& share, DigestChecks& checks,
              const DownloadOptions& options)
{
    const auto& url = *file.url;
    const auto& path = staged ? staged->path() : file.path();
    DiskGrant room(path, file.posix_path());
    std::optional<OutputFile> output;
    std::optional<std::uint64_t> known;
    std::uint64_t length = 0;
    std::uint64_t written = 0;
    const auto begin = [&](const HttpResponse& head) {
        core_logger.debug("URL: {}", url);
        core_logger.debug("Response code: {}", head.status);
        length = head.content_length.value_or(0);
        known = known_size(file, head);
        if (known)
            room.take(*known);
        else
            share.emplace(options.max_unknown_size);
        output.emplace(staged ? staged->create() : OutputFile(path));
        if (known)
            room.hold_in(*output, *known);
    };
    const auto write = [&](std::string_view chunk) {
        if (known && chunk.size() > *known - written)
            throw std::length_error(
                fmt::format("The answer goes on past {} bytes, the most that the file can hold", *known));
        if (share) {
            share->take(chunk.size());
            if (room.held() < chunk.size()) {
                const auto step = std::max<std::uint64_t>(chunk.size(), ROOM_STEP);
                room.take(step);
                room.hold_in(*output, step);
            }
        }
        output->write(chunk);
        room.wrote(chunk.size());
        checks.update(chunk);
        written += chunk.size();
        // The name of the file being written, the staged sibling in a safe download. A compressed body outgrows its
        // declared length.
        if (options.progress_callback && length > 0)
            options.progress_callback(path.filename().string(), std::min(100.0, static_cast<double>(written) /
                                                                                    static_cast<double>(length) * 100));
    };

    try {
        http_stream(url, {begin, write}, {.timeout = options.timeout, .slowest = options.slowest});
        output->close();
    } catch (const std::exception& error) {
        this_worker::throw_if_stopped();
        throw DownloadException(fmt::format("An error occurred while downloading file {}. {}", url, error.what()));
    }
}

/// Answers why the file is still there, if it is.
std::error_code discard(const StagedFile& staged)
{
    std::error_code error;
    fs::remove(staged.path(), error);
    return error;
}

void move_into_place(StagedFile& staged, const fs::path& destination)
{
    try {
        staged.commit();
    } catch (const std::system_error& error) {
        core_logger.error("Failed to replace file: {}. Error: {}", posix_path(destination), error.what());
        if (const auto kept = discard(staged))
            core_logger.error("Failed to remove the download of {}. Error: {}", posix_path(destination),
                              kept.message());
        throw DownloadException(fmt::format("Failed to replace {}: {}", destination, error.code().message()));
    }
}

/// Throws what a callback raised.
void announce_success(const FileObject& file, std::size_t taken, std::size_t total, const BatchOptions& options)
{
    if (options.download_callback)
        options.download_callback(file.posix_path());
    if (options.progress_callback)
        options.progress_callback(fmt::format("{} Files", total),
                                  static_cast<double>(taken) / static_cast<double>(total) * 100);
}

} // namespace

void download_file(FileObject& file, const DownloadOptions& options)
{
    // Taken once the answer shows that the file's size is not known, and held until what was written is in place or
    // gone.
    std::optional<UnrecordedShare> share;
    std::optional<StagedFile> staged;
    if (options.safe_download)
        staged.emplace(file.path(), free_suffix(file.path(), options.max_temp_suffix_retry));
    const auto& written = staged ? staged->path() : file.path();

    if (written.has_parent_path())
        fs::create_directories(written.parent_path());
    if (!options.overwrite && file.exists())
        throw FileError(std::errc::file_exists,
                        fmt::format("File {} already exists. Use overwrite=True to overwrite.", file.posix_path()));
    if (!file.url)
        throw ValueError(fmt::format("Target file {} URL cannot be None.", file.posix_path()));
    if (Logger::is_enabled(LogLevel::Debug))
        core_logger.debug("Downloading file {} to {}", *file.url, file.posix_path());

    try {
        remove_abandoned(fs::absolute(file.path()).parent_path());
        DigestChecks checks(file, options.verify_hash);
        transfer(file, staged ? &*staged : nullptr, share, checks, options);
        checks.verify(file);
        if (!has_digest(file))
            require_archive(written, file);
        if (staged)
            move_into_place(*staged, file.path());
    } catch (...) {
        file.invalidate_hash_cache();
        if (const auto kept = staged ? discard(*staged) : std::error_code())
            core_logger.warning("Unable to remove temporary download: {}", kept.message());
        throw;
    }
    file.invalidate_hash_cache();
}

BatchResult download_multiple_files(const std::vector<FileObject>& files, const BatchOptions& options)
{
    const auto download_copy = [&](std::size_t index) {
        auto file = files[index];
        download_file(file, {.verify_hash = options.verify_hash});
    };

    BatchResult result;
    std::size_t taken = 0;
    run_pool(files.size(), options.max_workers, download_copy, [&](std::size_t index, const std::exception_ptr& error) {
        ++taken;
        const auto fail = [&](const std::string& reason) {
            core_logger.error("Unable to download file {}: {}", files[index].posix_path(), reason);
            result.fails.emplace_back(files[index]).invalidate_hash_cache();
        };
        if (error)
            return fail(message_of(error));
        // A file whose callback failed was still downloaded, so it is listed as both: the caller decides.
        auto& file = result.successes.emplace_back(files[index]);
        file.invalidate_hash_cache();
        try {
            announce_success(file, taken, files.size(), options);
        } catch (const std::exception& failure) {
            this_worker::throw_if_stopped();
            fail(failure.what());
        }
    });
    return result;
}

} // namespace brackwood
