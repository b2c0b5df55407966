#pragma once

#include "core_lib/common/download.hpp"
#include "core_lib/game/asset_index.hpp"

// Assets are stored as objects named by their SHA-1. Old games also need a copy of each under its own name.

namespace brackwood {

inline constexpr const char* MOJANG_RESOURCE_ENDPOINT = "https://resources.download.minecraft.net/{beginning}/{hash}";
inline constexpr int ASSET_CHECK_MAX_WORKERS = 20;
inline constexpr int ASSET_DOWNLOAD_MAX_WORKERS = 20;

/// A copy of an object that is still to be made.
struct LegacyAsset {
    FileObject file; ///< The object, with its expected SHA-1.
    fs::path destination;
    std::optional<std::uintmax_t> size;
};

/// What is missing or damaged, with an entry for each asset name.
struct MissingAssets {
    std::vector<FileObject> files;
    std::vector<LegacyAsset> legacy_assets;
};

struct AssetCheckOptions {
    int max_workers = ASSET_CHECK_MAX_WORKERS;
    bool no_hash_check = false; ///< Judge a file by its size, where the index gives one.
};

/// What one entry of an index's `objects` still needs: its object downloaded, its copy made, either or neither.
struct AssetEntryCheck {
    std::optional<FileObject> file;
    std::optional<LegacyAsset> legacy_asset;
};

/// Checks the entry `relative_path` of `objects`, as the index's `virtual` and `map_to_resources` ask.
AssetEntryCheck check_asset_entry(std::string_view asset_id, const Json& asset_data, std::string_view relative_path,
                                  const fs::path& assets_dir, const fs::path& launcher_root, bool is_virtual,
                                  bool map_to_resources, bool no_hash_check = false);

/// `manifest` is an asset index.
MissingAssets collect_assets_from_manifest(const Json& manifest, std::string_view asset_id, const fs::path& assets_dir,
                                           const fs::path& launcher_root, const AssetCheckOptions& options = {});

struct AssetDownloadOptions {
    bool no_hash_check = false;
    bool allow_missing = false; ///< Make the legacy copies even when some downloads failed.
    ProgressCallback progress_callback;
    RedownloadCallback redownload_callback;
};

/// Answers the files that still fail.
std::vector<FileObject> download_assets_and_copy(const std::vector<FileObject>& assets,
                                                 const std::vector<LegacyAsset>& legacy_assets,
                                                 const AssetDownloadOptions& options = {});

/// Completes the assets of a version document, its index included. Answers the files that still fail.
std::vector<FileObject> download_assets(const Json& manifest, const fs::path& assets_dir, const fs::path& launcher_root,
                                        const AssetDownloadOptions& options = {});

/// Whether the assets of a version document are complete. Fetches the index when none is saved.
bool check_assets_exist(const Json& manifest, const fs::path& assets_dir, const fs::path& launcher_root,
                        bool no_hash_check = false);

/// As `check_assets_exist`, but answers the index that the assets were checked against when they are complete.
std::optional<Json> complete_asset_index(const Json& manifest, const fs::path& assets_dir,
                                         const fs::path& launcher_root, bool no_hash_check = false);

/// Exports each object of an asset index under its name. Answers the names whose object is missing or damaged.
std::vector<std::string> correct_assets_name_and_copy(const Json& manifest, const fs::path& assets_dir,
                                                      const fs::path& output_dir);

} // namespace brackwood
