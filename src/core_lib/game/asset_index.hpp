#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/text.hpp"

// The asset index, or asset manifest, lists a version's assets by name, each with the SHA-1 and size of its object.

namespace brackwood {

inline constexpr const char* INVALID_ASSET_DESTINATION = "Invalid destination path";

struct FetchedAssetManifest {
    std::string bytes;
    std::string sha1; ///< As the version document gives it, or empty.

    /// Throws `AssetManifestFetchException`.
    Json parsed() const;
};

FetchedAssetManifest fetch_asset_manifest(const Json& target_version_manifest);

/// Replaces `destination` only with an index that has passed its check and parses.
Json fetch_and_save_asset_manifest(const Json& target_version_manifest, const fs::path& destination,
                                   bool verify_hash = true);

/// Absent for an id that is no plain file name.
std::optional<fs::path> saved_index_path(std::string_view asset_id, const fs::path& assets_dir);

Json read_exist_assets_indexes(std::string_view asset_id, const fs::path& assets_dir);

/// Where an old game looks for its assets by name. Absent when the index asks for no such copies.
std::optional<fs::path> legacy_assets_dir(const Json& asset_manifest, std::string_view asset_id,
                                          const fs::path& assets_dir, const fs::path& launcher_root);

/// The value of the placeholder `game_assets`. Reads the saved index unless one is given.
fs::path find_correct_assets_dir(std::string_view asset_id, const fs::path& assets_dir, const fs::path& launcher_root,
                                 const Json& asset_manifest = {});

} // namespace brackwood
