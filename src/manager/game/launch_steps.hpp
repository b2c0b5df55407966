#pragma once

#include "manager/game/game_file_manager.hpp"
#include "manager/game/java_manager.hpp"
#include "manager/game/launch_inputs.hpp"
#include "manager/game/manifest_manager.hpp"

namespace brackwood {

class App;
class GameManager;

/// Ends a launch with a text that the player is shown as it is.
class LaunchFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The steps of a launch that need no profile, in their order: each brings a part of a version to the disk or finds
/// what runs it, and throws `LaunchFailure` when it cannot. A profile's launch and the developer page's test launch
/// both take them, each with places of its own. They block, so they belong on a worker.
class LaunchSteps {
public:
    LaunchSteps(App& app, ManifestManager& manifests, JavaManager& java, GameFileManager& game_files,
                LaunchPlaces places);
    LaunchSteps(GameManager& game, LaunchPlaces places);

    const LaunchPlaces& places() const { return places_; }

    void ensure_client(const ResolvedVersionManifest& version) const;
    void ensure_libraries(const ResolvedVersionManifest& version) const;
    /// The index that the assets were found complete against, or null after a download. Versions before 1.6 read
    /// `resources` below the launcher root, so their copies go there.
    Json ensure_assets(const ResolvedVersionManifest& version) const;

    /// One that is known, else the vendor's if the player wants it, else one that the player picks.
    fs::path choose_java(const ResolvedVersionManifest& version) const;
    /// One that is known, else the vendor's if the player wants it. Absent when neither is.
    std::optional<JavaRuntime> find_java(const ResolvedVersionManifest& version) const;
    /// The executable that the player picks, once it is known to be of the required version.
    JavaRuntime ask_for_java(const JavaRequirement& required) const;

private:
    void run_job(GameFileJob job, const char* failure) const;
    bool wants_vendor_java(const ResolvedVersionManifest& version, const JavaRequirement& required) const;
    std::optional<JavaRuntime> install_java(const ResolvedVersionManifest& version,
                                            const JavaRequirement& required) const;
    JavaRuntime register_java(const fs::path& executable) const;

    App& app_;
    ManifestManager& manifests_;
    JavaManager& java_;
    GameFileManager& game_files_;
    const LaunchPlaces places_;
};

} // namespace brackwood
