#pragma once

#include "core_lib/game/mod/service.hpp"

namespace brackwood::fabric {

inline constexpr const char* FABRIC_META_VERSION_ENDPOINT_V2 = "https://meta.fabricmc.net/v2/versions";
inline constexpr const char* FABRIC_META_LOADER_VERSION_ENDPOINT_V2 =
    "https://meta.fabricmc.net/v2/versions/loader/{game_version}";
inline constexpr const char* FABRIC_META_LOADER_MANIFEST_ENDPOINT_V2 =
    "https://meta.fabricmc.net/v2/versions/loader/{game_version}/{loader_version}/profile/json";
inline constexpr const char* FABRIC_MAVEN_URL = "https://maven.fabricmc.net/";

/// The id of a loader's version, such as "fabric-loader-0.16.9-1.21.1".
std::string get_full_version_string(const std::string& version, const std::string& loader_version,
                                    const std::string& loader_name = "fabric");

// The rest block, and throw `VersionManifestFetchException` when the service fails.

/// The service's versions document, whose "game" lists the game versions that it supports.
Json fetch_fabric_versions(const std::string& url = FABRIC_META_VERSION_ENDPOINT_V2,
                           std::chrono::milliseconds timeout = LOADER_SERVICE_TIMEOUT);

struct VersionSupport {
    bool supported = false;
    bool stable = false;

    bool operator==(const VersionSupport&) const = default;
};

VersionSupport is_version_supported_and_stable(const std::string& target_version,
                                               const std::string& url = FABRIC_META_VERSION_ENDPOINT_V2,
                                               std::chrono::milliseconds timeout = LOADER_SERVICE_TIMEOUT);

/// The service's record of each build for a game version, in its order; each has a "version".
/// Throws `LoaderUnsupportedSpecificVersion` when there is none.
std::vector<Json> get_version_support_loader_list(
    const std::string& target_version, const std::string& loader_version_url = FABRIC_META_LOADER_VERSION_ENDPOINT_V2,
    std::chrono::milliseconds timeout = LOADER_SERVICE_TIMEOUT, const std::string& loader_name = "fabric");

/// The version document of the build that the "version" of `loader_data` names.
Json get_loader_manifest_from_loader_data(
    const std::string& target_version, const Json& loader_data,
    const std::string& loader_manifest_url = FABRIC_META_LOADER_MANIFEST_ENDPOINT_V2,
    std::chrono::milliseconds timeout = LOADER_SERVICE_TIMEOUT);

} // namespace brackwood::fabric
