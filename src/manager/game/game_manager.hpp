#pragma once

#include "manager/game/game_file_manager.hpp"
#include "manager/game/java_manager.hpp"
#include "manager/game/launch_manager.hpp"
#include "manager/game/manifest_manager.hpp"

namespace brackwood {

/// Everything between a profile and a running game, in four parts. To follow a launch, start at `LaunchManager`.
class GameManager : public QObject {
    Q_OBJECT

public:
    /// Each uses those before it.
    struct Parts {
        std::unique_ptr<ManifestManager> manifest;
        std::unique_ptr<JavaManager> java;
        std::unique_ptr<GameFileManager> game_file;
        std::unique_ptr<LaunchManager> launch;
    };

    /// The parts are supplied, so that the application can use classes that let plugins patch them.
    explicit GameManager(Parts parts) : parts_(std::move(parts)) {}

    App& app() const { return manifest().app(); }
    ManifestManager& manifest() const { return *parts_.manifest; }
    JavaManager& java() const { return *parts_.java; }
    GameFileManager& game_file() const { return *parts_.game_file; }
    LaunchManager& launch() const { return *parts_.launch; }

Q_SIGNALS:
    /// The vendor's list of versions was fetched and saved anew, on the thread that fetched it.
    void version_list_arrived();

private:
    Parts parts_;
};

} // namespace brackwood
