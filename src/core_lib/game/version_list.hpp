#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/game/platform_keys.hpp"

#include <chrono>

// The root version manifest, which lists every game version and where its document is.

namespace brackwood {

inline constexpr const char* MOJANG_VERSION_MANIFEST_V2 =
    "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json";
inline constexpr const char* MOJANG_VERSION_MANIFEST = "https://piston-meta.mojang.com/mc/game/version_manifest.json";

/// What a profile may name instead of a version, and the display name of each.
inline const NameMap LATEST_VERSION_ALIASES{{"latest-release", "Latest Release"},
                                            {"latest-snapshot", "Latest Snapshot"}};

Json get_version_manifest(const std::string& manifest_url = MOJANG_VERSION_MANIFEST_V2,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

std::string get_latest_version(const Json& version_manifest, bool is_snapshot = false);

struct VersionFilter {
    bool is_snapshot = false;
    bool include_all_type = false;
    std::string specified_type; ///< Overrules `is_snapshot`.
};

/// The entries of one type, which are releases by default. The pointers lead into the manifest.
std::vector<const Json*> get_all_versions(const Json& version_manifest, const VersionFilter& filter = {});

/// An array in order of first appearance, with null for entries that have no type. `texts_of` gives the names.
Json get_available_version_types(const Json& version_manifest);

struct RemoteFile {
    std::string url;
    std::optional<std::string> sha1;
};

std::string get_specific_version_manifest_url(const Json& version_manifest, std::string_view version_id);
RemoteFile get_specific_version_manifest_url_and_hash(const Json& version_manifest, std::string_view version_id);

/// Stricter than the list itself, which has ids with blanks. `is_plain_name` tells whether an id is safe in a path.
bool validate_minecraft_version(std::string_view version);

} // namespace brackwood
