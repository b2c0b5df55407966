#pragma once

#include "core_lib/game/mod/service.hpp"

// The builds of Forge and NeoForge. Installing one takes the steps of install_plan.hpp, install_libraries.hpp,
// install_processors.hpp and install_receipt.hpp, in that order.

namespace brackwood::forge_like {

inline constexpr const char* FORGE_MAVEN_URL = "https://maven.minecraftforge.net/";
inline constexpr const char* FORGE_METADATA_URL =
    "https://maven.minecraftforge.net/net/minecraftforge/forge/maven-metadata.xml";
inline constexpr const char* FORGE_INSTALLER_URL =
    "https://maven.minecraftforge.net/net/minecraftforge/forge/{version}/forge-{version}-installer.jar";
inline constexpr const char* NEOFORGE_MAVEN_URL = "https://maven.neoforged.net/";
inline constexpr const char* NEOFORGE_MAVEN_RELEASE_URL = "https://maven.neoforged.net/releases/";
inline constexpr const char* NEOFORGE_METADATA_URL =
    "https://maven.neoforged.net/releases/net/neoforged/neoforge/maven-metadata.xml";
inline constexpr const char* NEOFORGE_INSTALLER_URL =
    "https://maven.neoforged.net/releases/net/neoforged/neoforge/{version}/neoforge-{version}-installer.jar";

/// The game version and the build that an id stands for. Throws `ValueError` for an id that it cannot read.
std::pair<std::string, std::string> split_forge_like_version(const std::string& version,
                                                             const std::string& loader_name = "forge");

/// The ids of a Maven metadata document, in its order.
std::vector<std::string> fetch_forge_versions(const std::string& forge_metadata_url = FORGE_METADATA_URL,
                                              std::chrono::milliseconds timeout = LOADER_SERVICE_TIMEOUT);

using VersionSplitter =
    std::function<std::pair<std::string, std::string>(const std::string& version, const std::string& loader_name)>;

struct BuildListOptions {
    std::string forge_metadata_url = FORGE_METADATA_URL;
    std::string loader_name = "forge";
    VersionSplitter version_splitter = split_forge_like_version;
    std::chrono::milliseconds timeout = LOADER_SERVICE_TIMEOUT;
};

/// The ids that are for a game version, in the repository's order; one that cannot be read is left out.
/// Throws `LoaderUnsupportedSpecificVersion` when there is none.
std::vector<std::string> get_version_support_loader_list(const std::string& target_version,
                                                         const BuildListOptions& options = {});

// These throw `ValueError` for another loader, and for an id that is not one path segment.
std::string get_installer_coordinate(const std::string& loader_name, const std::string& version);
std::string get_installer_url(const std::string& loader_name, const std::string& version);

} // namespace brackwood::forge_like
