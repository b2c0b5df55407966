#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/worker.hpp"
#include "core_lib/game/argument.hpp"
#include "manager/game/launch_result.hpp"
#include "manager/game/running_profiles.hpp"
#include "manager/hook.hpp"
#include "manager/profiles/records.hpp"

#include <QObject>

namespace brackwood {

class App;
class GameFileManager;
class JavaManager;
class ManifestManager;

/// Words that a plugin adds to a command: before the main class, and at the very end.
struct ExtraArguments {
    std::vector<std::string> jvm;
    std::vector<std::string> game;
};

/// What a command line is made of, but for the extra arguments.
struct CommandParts {
    ArgumentMappings arg_maps;
    std::string main_class;
    std::string java_path;
    Json full_args;
    FeatureMap features;
    std::optional<Words> user_jvm_args;
    bool strict_placeholders = false;
};

class LaunchSignal : public QObject {
    Q_OBJECT

Q_SIGNALS:
    /// Once for each accepted launch task, from its worker.
    void finished(const brackwood::LaunchProfile& profile, const brackwood::LaunchResult& result);
};

/// Starts games, and knows which profiles are in use. Any thread may call it.
class LaunchManager {
public:
    LaunchManager(App& app, ManifestManager& manifest_manager, JavaManager& java_manager,
                  GameFileManager& game_file_manager);
    virtual ~LaunchManager() = default;

    App& app() const { return app_; }

    /// Runs `launch_hook` on a worker of its own, and reports through `signal`. Absent, and silent, while a launch of
    /// the same profile is still under way.
    virtual std::optional<Worker> start_launch_task(const LaunchProfile& profile);

    /// From a profile to a started game, fetching what is missing. It blocks for downloads and for the player's
    /// answers, so it belongs on a worker. A failure is in the result.
    virtual LaunchResult launch(const LaunchProfile& profile);

    /// The command line, with the words of `extra_arguments_hook`.
    virtual Words generate_command(const LaunchProfile& profile, const Json& version_manifest,
                                   const CommandParts& parts);

    /// None: it is there to be overridden.
    virtual ExtraArguments extra_arguments(const LaunchProfile& profile, const Json& version_manifest);

    /// Whether it is being launched or has a game running.
    virtual bool is_profile_running(const std::string& profile_id) const;

    /// Forgets the launch under way. Games of the profile that run already stay counted.
    virtual void profile_failed(const std::string& profile_id);

    /// Forgets one game of the profile. Whoever watches a launch's process calls it when that ends.
    virtual void profile_finished(const std::string& profile_id, int exit_code);

    const RunningProfiles& running_profiles() const { return running_; }

    LaunchSignal signal;
    Hook<LaunchResult(const LaunchProfile&)> launch_hook;                         ///< "launcher.game.launch"
    Hook<ExtraArguments(const LaunchProfile&, const Json&)> extra_arguments_hook; ///< "...launch.extra_arguments"

private:
    class Procedure;

    LaunchResult run_launch_hook(const LaunchProfile& profile) const;

    App& app_;
    ManifestManager& manifests_;
    JavaManager& java_;
    GameFileManager& game_files_;
    RunningProfiles running_;
};

} // namespace brackwood
