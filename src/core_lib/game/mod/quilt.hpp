/*
 * Declares Quilt's counterparts of the Fabric client's functions, which use Fabric's result types
 * and differ mainly in their default addresses. Each function that goes to the service takes its
 * address and its timeout as parameters, so a caller can replace either. Two of the addresses are
 * templates whose slots have to be filled before a request.
 */
#pragma once

#include "core_lib/game/mod/fabric.hpp"

// Quilt's service speaks Fabric's protocol.

namespace brackwood::quilt {

inline constexpr const char* QUILT_META_VERSION_ENDPOINT = "https://meta.quiltmc.org/v3/versions";
inline constexpr const char* QUILT_META_GAME_VERSION_ENDPOINT = "https://meta.quiltmc.org/v3/versions/game";
// The slot has the "{name}" form that `fill_address` replaces, so a replacement address needs the
// same slot name.
inline constexpr const char* QUILT_META_LOADER_VERSION_ENDPOINT =
    "https://meta.quiltmc.org/v3/versions/loader/{game_version}";
// Needs two ids, the game's and the loader's, and answers for that one pair.
inline constexpr const char* QUILT_META_LOADER_MANIFEST_ENDPOINT =
    "https://meta.quiltmc.org/v3/versions/loader/{game_version}/{loader_version}/profile/json";
inline constexpr const char* QUILT_MAVEN_URL = "https://maven.quiltmc.org/repository/release/";

// The default name matters: the definition hands it to Fabric's function, which serves more than
// one loader.
std::string get_full_version_string(const std::string& version, const std::string& loader_version,
                                    const std::string& loader_name = "quilt");

Json fetch_quilt_versions(const std::string& url = QUILT_META_VERSION_ENDPOINT,
                          std::chrono::milliseconds timeout = LOADER_SERVICE_TIMEOUT);

// Asks the general versions address by default, the same one as `fetch_quilt_versions`, and not
// the address for games alone.
fabric::VersionSupport is_version_supported_and_stable(const std::string& target_version,
                                                       const std::string& url = QUILT_META_VERSION_ENDPOINT,
                                                       std::chrono::milliseconds timeout = LOADER_SERVICE_TIMEOUT);

/// Newest first, which the service's own order is not. A build whose number cannot be read is left out.
std::vector<Json>
get_version_support_loader_list(const std::string& target_version,
                                const std::string& loader_version_url = QUILT_META_LOADER_VERSION_ENDPOINT,
                                std::chrono::milliseconds timeout = LOADER_SERVICE_TIMEOUT);

Json get_loader_manifest_from_loader_data(const std::string& target_version, const Json& loader_data,
                                          const std::string& loader_manifest_url = QUILT_META_LOADER_MANIFEST_ENDPOINT,
                                          std::chrono::milliseconds timeout = LOADER_SERVICE_TIMEOUT);

} // namespace brackwood::quilt
