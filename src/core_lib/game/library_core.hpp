#pragma once

#include "core_lib/common/download.hpp"
#include "core_lib/game/natives.hpp"

// The libraries of a version on disk. Everything here throws `DependencyException` for a library whose path leaves the
// libraries folder.

namespace brackwood {

/// An array with an artifact for each library on the class path. Throws `DependencyException` when there is none.
Json collect_library_artifacts(const Json& specific_version_manifest,
                               const PlatformInfo& platform = get_platform_info());

/// Fetches each path that is missing or damaged, once. The successes begin with the files that were there. An artifact
/// flagged `ignoreMissingURL` that is not there is among the fails.
BatchResult download_libraries(const Json& artifacts, const fs::path& output_dir,
                               const ProgressCallback& progress_callback = {}, bool verify_hash = true);

struct LibraryCheckOptions {
    bool verify_hash = true;
    std::vector<std::string> allow_algorithms{SUPPORTED_HASH_ALGORITHMS.begin(), SUPPORTED_HASH_ALGORITHMS.end()};
    bool throw_error_if_missing_hash = false;
};

/// The class path's files that are missing or damaged.
std::vector<fs::path> check_libraries_exists_and_verify(const Json& manifest, const fs::path& libraries_dir,
                                                        const LibraryCheckOptions& options = {},
                                                        const PlatformInfo& platform = get_platform_info());

/// The libraries in the version's order, then the client jar. Throws `FileError` for a library that is missing.
std::string generate_classpath(const Json& manifest, const fs::path& libraries_dir, const fs::path& core_file_path,
                               const PlatformInfo& platform = get_platform_info());

struct FullCheckOptions {
    FeatureMap features;
    bool verify_hash = true;
};

/// Whether the natives are unpacked and every library is there.
bool check_full_libraries_exists(const Json& manifest, const fs::path& libraries_dir, const fs::path& natives_dir,
                                 const FullCheckOptions& options = {},
                                 const PlatformInfo& platform = get_platform_info());

struct FullDownloadOptions {
    ProgressCallback progress_callback;
    RedownloadCallback redownload_callback;
    FeatureMap features;
    bool verify_hash = true;
};

/// Fetches the libraries and natives, and unpacks the natives once nothing is missing. Throws `DownloadException` when
/// the callback gives up, and `DependencyException` when files fail without a callback or have no address.
void download_full_libraries(const Json& manifest, const fs::path& libraries_dir, const fs::path& default_natives_dir,
                             const FullDownloadOptions& options = {},
                             const PlatformInfo& platform = get_platform_info());

} // namespace brackwood
