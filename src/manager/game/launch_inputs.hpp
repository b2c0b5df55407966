#pragma once

#include "core_lib/game/placeholders.hpp"
#include "manager/game/game_layout.hpp"
#include "manager/widget/request.hpp"

// What a profile's launch and the test page's launch both gather before they build a command.

namespace brackwood {

class AccountManager;
struct LaunchAccount;
struct ResolvedVersionManifest;

/// Ends a launch with a text that the player is shown as it is.
class LaunchFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LaunchPlaces {
    GameLayout shared;      ///< The versions, libraries and assets.
    fs::path game_dir;      ///< Where the game runs and keeps its worlds.
    fs::path launcher_root; ///< Where old versions get `resources`.
};

/// All but what a profile decides: the version type and the resolution. The version's files must be on the disk.
/// Given no asset index, it reads the saved one.
ArgumentMappings launch_placeholders(const ResolvedVersionManifest& version, const LaunchAccount& account,
                                     const LaunchPlaces& places, const Json& asset_index = {});

/// What a launch ends with when it has no token to give the game.
struct MissingAccountTexts {
    const char* no_account; ///< No account is the current one.
    const char* no_token;   ///< The current account holds no token.
};

/// The current account's credentials. A game checks its token only once it has started, so one that has expired is
/// renewed first. Throws `LaunchFailure` with one of `texts`, or with the reason that the renewal or the credential
/// store failed. Blocks.
LaunchAccount renewed_launch_account(AccountManager& accounts, const MissingAccountTexts& texts);

std::shared_ptr<SelectPathRequest> java_executable_request(std::string_view major_version);

inline constexpr const char* JAVA_SELECTION_TIMED_OUT = "Timed out while waiting for Java executable selection.";

} // namespace brackwood
