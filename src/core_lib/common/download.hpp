#pragma once

#include "core_lib/common/file_object.hpp"
#include "core_lib/common/http.hpp"

#include <chrono>
#include <functional>

namespace brackwood {

/// What plugins are told. The launcher itself writes whatever has arrived.
inline constexpr int DEFAULT_DOWNLOAD_CHUNK_SIZE = 4096;
inline constexpr int THREADED_DOWNLOAD_MAX_WORKERS = 10;

using ProgressCallback = std::function<void(const std::string& label, double percent)>;

/// Is handed the files that failed. Answers whether it has fetched them all after all, and those that still fail.
using RedownloadCallback = std::function<std::pair<bool, std::vector<FileObject>>(const std::vector<FileObject>&)>;

struct DownloadOptions {
    bool overwrite = true;
    ProgressCallback progress_callback;
    bool safe_download = true; ///< When off, the body goes straight to the destination.
    int max_temp_suffix_retry = 5;
    std::chrono::milliseconds timeout = std::chrono::seconds(5);
    bool verify_hash = true;
    /// Where neither the record nor the answer gives the file's size, more than this is an error. No real file of no
    /// known size comes near it, and a body that never ends must not fill the disk. The downloads of no known size in
    /// flight share it: what they have written between them may not go past it either.
    std::uint64_t max_unknown_size = std::uint64_t{1} << 30U;
    SlowestTransfer slowest;
};

/// Fetches a file into a sibling, checks every digest that the record has, and only then moves it into place. A ".jar"
/// or ".zip" whose record has no digest must at least be a ZIP archive. A body longer than the size that the record or
/// the answer gives is an error. A file of known size, however large, is fetched only if it fits on its disk above the
/// reserve (`disk_reserve`) beside what the other writes under way hold (`DiskGrant`); one of no known size stops
/// before it would take its disk to the reserve. What killed downloads into the same folder left is cleared first.
/// Throws `DownloadException`, `HashMismatchException` or `Cancelled`.
void download_file(FileObject& file, const DownloadOptions& options = {});

struct BatchOptions {
    std::function<void(const std::string& posix_path)> download_callback;
    int max_workers = THREADED_DOWNLOAD_MAX_WORKERS;
    ProgressCallback progress_callback;
    bool verify_hash = true;
};

/// Both lists are in the order of finishing.
struct BatchResult {
    std::vector<FileObject> fails;
    std::vector<FileObject> successes;
};

/// Fetches files side by side, with the callbacks on the calling thread. A file that fails is logged and listed;
/// only a stop request ends the batch early, with `Cancelled`.
BatchResult download_multiple_files(const std::vector<FileObject>& files, const BatchOptions& options = {});

} // namespace brackwood
