/*
 * Runs each accepted launch on a worker and keeps `running_` in step with it. A launch is entered
 * before its worker starts and ended once the hook has returned or thrown, and then the result is
 * signalled. The work itself goes through `launch_hook`, and the command's extra words through
 * `extra_arguments_hook`, so either can be replaced without touching the flow here.
 */
#include "manager/game/launch_manager.hpp"

#include "core_lib/qt/async.hpp"
#include "manager/app.hpp"

namespace brackwood {

// The hooks are bound to virtual methods through `this`, so by default they reach a subclass's
// override.
LaunchManager::LaunchManager(App& app, ManifestManager& manifest_manager, JavaManager& java_manager,
                             GameFileManager& game_file_manager)
    : launch_hook(std::bind_front(&LaunchManager::launch, this)),
      extra_arguments_hook(std::bind_front(&LaunchManager::extra_arguments, this)), app_(app),
      manifests_(manifest_manager), java_(java_manager), game_files_(game_file_manager)
{}

std::optional<Worker> LaunchManager::start_launch_task(const LaunchProfile& profile)
{
    // Entered on the caller's thread, so a second call for the same profile is refused even before
    // the first worker has begun to run.
    const auto task = running_.begin(profile.profile_id);
    if (!task)
        return std::nullopt;

    // The profile is copied, as the worker can outlive the caller's reference. The manager is not,
    // so it must outlive the worker.
    return start_worker("launch-" + profile.profile_id, [this, profile, task] {
        const auto result = run_launch_hook(profile);
        // A plugin's patch may throw, which must not leave the profile marked as launching for good.
        if (!result.success() && running_.is_under_way(*task))
            guarded([&] { profile_failed(profile.profile_id); });
        // Ended before the stop check, which may throw, so that a launch cut short is closed too.
        // It also precedes the signal, so a listener finds this launch already ended.
        running_.end(*task, result.success());
        // A launch that quitting has cut short is no failure to report.
        this_worker::throw_if_stopped();
        Q_EMIT signal.finished(profile, result);
    });
}

LaunchResult LaunchManager::run_launch_hook(const LaunchProfile& profile) const
{
    // Whatever a hook throws becomes a failed result, so the caller can go on to end the launch. A
    // fresh result has none of the callbacks that `launch` sets, which is why `start_launch_task`
    // calls `profile_failed` itself.
    try {
        return launch_hook(profile);
    } catch (...) {
        if (!this_worker::stop_requested())
            app_.logger.exception("The launch hook failed");
        return LaunchResult().fail("Unable to launch game: " + message_of(std::current_exception()));
    }
}

Words LaunchManager::generate_command(const LaunchProfile& profile, const Json& version_manifest,
                                      const CommandParts& parts)
{
    // Asked through the hook and not by calling `extra_arguments`, or a replaced hook would have
    // no effect on the command.
    auto extras = extra_arguments_hook(profile, version_manifest);
    return generate_launch_command(parts.arg_maps, parts.main_class, parts.java_path, parts.full_args,
                                   {.features = parts.features,
                                    .user_jvm_args = parts.user_jvm_args,
                                    .strict_placeholders = parts.strict_placeholders,
                                    .extra_jvm_args = std::move(extras.jvm),
                                    .extra_game_args = std::move(extras.game)});
}

ExtraArguments LaunchManager::extra_arguments(const LaunchProfile& /*profile*/, const Json& /*version_manifest*/)
{
    return {};
}

bool LaunchManager::is_profile_running(const std::string& profile_id) const
{
    return running_.contains(profile_id);
}

void LaunchManager::profile_failed(const std::string& profile_id)
{
    running_.launch_failed(profile_id);
    app_.logger.debug("Profile {} exited.", profile_id);
}

void LaunchManager::profile_finished(const std::string& profile_id, int exit_code)
{
    running_.game_ended(profile_id);
    app_.logger.debug("Profile {} exited with code {}.", profile_id, exit_code);
}

} // namespace brackwood
