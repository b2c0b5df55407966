#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/qt/async.hpp"

namespace brackwood {

class App;
struct AvailableVersion;

/// One build of a mod loader.
struct LoaderBuild {
    std::string version;
    bool stable = false; ///< Only Fabric's service says so.
};

/// Loads the lists from which the player picks a version or a loader build. The handlers run on the GUI thread while
/// `context` exists. A load supersedes the one before it of its kind, which then reports neither result nor error.
class VersionLoads {
public:
    VersionLoads(App& app, QObject* context);

    /// Absent when the manifest manager has none, which it has told the player.
    void load_root_manifest(std::function<void(std::optional<Json>)> on_done, ErrorHandler on_error = {});

    /// Every version that a profile may name, with the vendor's list refreshed if it is old.
    void load_profile_versions(std::function<void(std::vector<AvailableVersion>)> on_done, ErrorHandler on_error = {});

    /// `loader_name` is "fabric", "quilt", "forge" or "neoforge".
    void load_builds(const std::string& loader_name, const std::string& game_version,
                     std::function<void(std::vector<LoaderBuild>)> on_done, ErrorHandler on_error);
    void cancel_builds() { builds_.cancel(); }

private:
    App& app_;
    LatestLoad root_manifest_;
    LatestLoad profile_versions_;
    LatestLoad builds_;
};

/// Each named type of the vendor's list, in order of first appearance.
std::vector<std::string> version_types_of(const Json& root_manifest);

/// The ids of one type, in the list's order.
std::vector<std::string> version_ids_of(const Json& root_manifest, const std::string& type);

} // namespace brackwood
