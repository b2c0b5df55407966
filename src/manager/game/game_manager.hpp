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

    /// Builds the parts as the given classes: those of the real program let plugins patch them.
    template <typename Manifest = ManifestManager, typename Java = JavaManager, typename GameFile = GameFileManager,
              typename Launch = LaunchManager>
    static Parts make_parts(App& app)
    {
        Parts parts;
        parts.manifest = std::make_unique<Manifest>(app);
        parts.java = std::make_unique<Java>(app);
        parts.game_file = std::make_unique<GameFile>(app, *parts.manifest, *parts.java);
        parts.launch = std::make_unique<Launch>(app, *parts.manifest, *parts.java, *parts.game_file);
        return parts;
    }

    explicit GameManager(Parts parts) : parts_(std::move(parts)) {}
    explicit GameManager(App& app) : GameManager(make_parts(app)) {}

    ManifestManager& manifest() const { return *parts_.manifest; }
    JavaManager& java() const { return *parts_.java; }
    GameFileManager& game_file() const { return *parts_.game_file; }
    LaunchManager& launch() const { return *parts_.launch; }

private:
    Parts parts_;
};

} // namespace brackwood
