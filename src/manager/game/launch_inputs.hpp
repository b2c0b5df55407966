#pragma once

#include "core_lib/game/placeholders.hpp"
#include "manager/game/game_layout.hpp"
#include "manager/widget/request.hpp"

// What a profile's launch and the test page's launch both gather before they build a command.

namespace brackwood {

struct LaunchAccount;
struct ResolvedVersionManifest;

struct LaunchPlaces {
    GameLayout shared;      ///< The versions, libraries and assets.
    fs::path game_dir;      ///< Where the game runs and keeps its worlds.
    fs::path launcher_root; ///< Where old versions get `resources`.
};

/// All but what a profile decides: the version type and the resolution. The version's files must be on the disk.
/// Given no asset index, it reads the saved one.
ArgumentMappings launch_placeholders(const ResolvedVersionManifest& version, const LaunchAccount& account,
                                     const LaunchPlaces& places, const Json& asset_index = {});

std::shared_ptr<SelectPathRequest> java_executable_request(std::string_view major_version);

inline constexpr const char* JAVA_SELECTION_TIMED_OUT = "Timed out while waiting for Java executable selection.";

} // namespace brackwood
