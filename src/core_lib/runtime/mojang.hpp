#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/platform/platform.hpp"
#include "core_lib/runtime/runtime_files.hpp"

// The Java runtimes that the game's vendor publishes. An index lists the components of each platform, and each
// component has a manifest of its files, folders and links.

namespace brackwood {

inline constexpr const char* MOJANG_RUNTIME_MANIFEST =
    "https://piston-meta.mojang.com/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";
inline constexpr int RUNTIME_DOWNLOAD_MAX_WORKERS = 12;

/// The platform's section of the index, such as "windows-x64" or "linux". Absent when the vendor builds none for it.
std::optional<std::string> get_current_platform_runtime_key(const PlatformInfo& platform = get_platform_info());

/// The index. Throws `RuntimeManifestFetchException`.
Json fetch_runtime_manifest(const std::string& manifest_url = MOJANG_RUNTIME_MANIFEST,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// The entries of a component for this platform that name a manifest, in the index's order. Never empty.
std::vector<const Json*> find_support_runtime_manifests_info(const Json& root_runtime_manifest,
                                                             const std::string& require_component);

/// Fetches and verifies the manifest of the first of those entries.
Json get_support_runtime_manifest(const Json& root_runtime_manifest, const std::string& require_component,
                                  bool no_hash_check = false);

struct RuntimeInstallOptions {
    bool no_hash_check = false; ///< For the manifest and the files already there; downloads are always verified.
    ProgressCallback progress_callback;
    RedownloadCallback redownload_callback;
    int max_download_workers = RUNTIME_DOWNLOAD_MAX_WORKERS;
    int max_check_workers = RUNTIME_CHECK_MAX_WORKERS;
};

/// Installs or repairs a component. What a failed call has fetched stays, and the next call completes it.
void download_java_runtimes(const std::string& component, const fs::path& runtime_dir,
                            const RuntimeInstallOptions& options = {});

} // namespace brackwood
