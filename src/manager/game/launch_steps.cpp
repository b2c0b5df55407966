/*
 * Brings a version's client, libraries and assets to the disk, and finds the Java that runs it.
 * Each `ensure_` step first checks the files below `places_` against the resolved manifest, and
 * hands a job to the game file manager only when something is lacking. `run_job` then blocks until
 * the job has ended and turns an outcome other than success into a `LaunchFailure`. Java is sought
 * in turn among the known runtimes, by a download that the player agrees to, and by the player's
 * own pick. The steps keep nothing in the object between calls.
 */
#include "manager/game/launch_steps.hpp"

#include "core_lib/game/asset.hpp"
#include "core_lib/game/library_core.hpp"
#include "core_lib/game/version_info.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/game/player.hpp"
#include "manager/settings/settings_manager.hpp"

namespace brackwood {

LaunchSteps::LaunchSteps(App& app, ManifestManager& manifests, JavaManager& java, GameFileManager& game_files,
                         LaunchPlaces places)
    : app_(app), manifests_(manifests), java_(java), game_files_(game_files), places_(std::move(places))
{}

// Takes the managers out of the `GameManager`. They are held by reference, so they must outlive
// these steps.
LaunchSteps::LaunchSteps(GameManager& game, LaunchPlaces places)
    : LaunchSteps(game.app(), game.manifest(), game.java(), game.game_file(), std::move(places))
{}

void LaunchSteps::ensure_client(const ResolvedVersionManifest& version) const
{
    // The jar goes by `client_version_id`, while natives go by `version_id`. The two ids are not
    // interchangeable.
    const auto jar = places_.shared.client_jar(version.client_version_id);
    if (!check_core_file_exists_and_verify(version.manifest, jar))
        run_job(ClientJob{version.client_version_id, jar, version.manifest},
                "Unable to launch game. Client download failed.");
}

void LaunchSteps::ensure_libraries(const ResolvedVersionManifest& version) const
{
    const auto libraries = places_.shared.libraries_dir();
    // Natives have a folder for each version id, whereas the libraries folder is asked for without
    // one and so is shared between versions.
    const auto natives = places_.shared.natives_dir(version.version_id);
    // Read anew at each call, so a changed setting counts from the next launch on.
    const bool verify_hash = app_.settings_manager().get<GameSettings>().verify_hash_on_launch;
    if (!check_full_libraries_exists(version.manifest, libraries, natives, {.verify_hash = verify_hash}))
        run_job(LibrariesJob{version.version_id, libraries, natives, version.manifest},
                "Unable to launch game due to certain dependencies download failure.");
}

Json LaunchSteps::ensure_assets(const ResolvedVersionManifest& version) const
{
    const auto& assets_dir = places_.shared.assets_dir();
    if (auto index = complete_asset_index(version.manifest, assets_dir, places_.launcher_root))
        return std::move(*index);
    // Blocks until the assets are there. The null below is reached only after success, because
    // `run_job` throws otherwise.
    run_job(AssetsJob{.target_version = version.version_id,
                      .assets_dir = assets_dir,
                      .manifest = version.manifest,
                      .launcher_root = places_.launcher_root},
            "Unable to launch game due to certain assets download failure.");
    return {};
}

// `failure` is the whole text that the exception carries. The cause of a failed job is not part of
// it.
void LaunchSteps::run_job(GameFileJob job, const char* failure) const
{
    // Shared, because the request is handed to the manager and its result is still read here after
    // the wait.
    const auto request = std::make_shared<GameFileDownloadRequest>(std::move(job));
    game_files_.start_task(request);
    request->wait(std::nullopt);
    // Compared with the one good outcome, so that whatever else the job ended with stops the
    // launch too.
    if (request->result() != GameFileOutcome(true))
        throw LaunchFailure(failure);
}

fs::path LaunchSteps::choose_java(const ResolvedVersionManifest& version) const
{
    auto runtime = find_java(version);
    // Reached when no runtime is known and the manifest names no component, the player declined or
    // gave no answer in time, or the installation failed. `ask_for_java` either returns a runtime
    // or throws, so `runtime` can be dereferenced below.
    if (!runtime)
        runtime = ask_for_java(JavaRequirement::of(version.manifest));
    app_.logger.debug("Java executable path is: {}", runtime->executable.generic_string());
    return runtime->executable;
}

std::optional<JavaRuntime> LaunchSteps::find_java(const ResolvedVersionManifest& version) const
{
    const auto required = JavaRequirement::of(version.manifest);
    auto runtime = java_.resolve_runtime({.manifest = version.manifest});
    // The order matters: the player is asked only when no known runtime fits and the manifest
    // names a component that could be downloaded.
    if (!runtime && !required.component.empty() && wants_vendor_java(version, required))
        runtime = install_java(version, required);
    return runtime;
}

bool LaunchSteps::wants_vendor_java(const ResolvedVersionManifest& version, const JavaRequirement& required) const
{
    const auto message = fmt::format("Minecraft {} requires Java {}. Download the Mojang runtime now?",
                                     version.version_id, required.major_text());
    const auto question = std::make_shared<AskForRequest>("Java Runtime Required", to_qt(message));
    // A question that runs out of time counts as a no.
    return app_.widget_manager().ask(question, QUESTION_TIMEOUT).value_or(false);
}

std::optional<JavaRuntime> LaunchSteps::install_java(const ResolvedVersionManifest& version,
                                                     const JavaRequirement& required) const
{
    const auto row = manifests_.create_download_progress_callback("Installing Java " + required.major_text());
    try {
        auto runtime = java_.ensure_runtime(version.manifest, true, {row.callback, game_files_.redownload_callback()});
        Q_EMIT downloads(app_).finished(row.task_id);
        return runtime;
    } catch (const std::exception& error) {
        // A stopped worker leaves here by its own exception. Taken for a failed installation, it
        // would go on to ask the player for an executable.
        this_worker::throw_if_stopped();
        Q_EMIT downloads(app_).failed(row.task_id, to_qt(error.what()));
        app_.logger.warning("Automatic Java installation failed: {}", error.what());
        // Absent instead of a throw, so that `choose_java` can still fall back on the player's
        // pick.
        return std::nullopt;
    }
}

JavaRuntime LaunchSteps::ask_for_java(const JavaRequirement& required) const
{
    const auto major = required.major_text();
    const auto chosen = app_.widget_manager().ask(java_executable_request(major), QUESTION_TIMEOUT);
    // No answer in time and an answer without a path are told apart, as each ends the launch with
    // a text of its own.
    if (!chosen)
        throw LaunchFailure(JAVA_SELECTION_TIMED_OUT);
    if (chosen->isEmpty())
        throw LaunchFailure(fmt::format("Java {} is required to launch this version.", major));

    // Registration comes first, because the major version is known only from the runtime that it
    // returns. The match has to be exact: with 17 required, a pick of 21 is refused just as one of
    // 8 is.
    auto runtime = register_java(to_path(*chosen));
    if (runtime.major_version != required.major_version)
        throw LaunchFailure(fmt::format("Minecraft requires Java {}, but the selected executable is Java {}.", major,
                                        runtime.major_version));
    app_.logger.debug("Use specified java executable path: {}", runtime.executable.generic_string());
    return runtime;
}

JavaRuntime LaunchSteps::register_java(const fs::path& executable) const
{
    // Only `JavaRuntimeException` is turned into a text for the player. Other exceptions pass
    // through unchanged.
    try {
        return java_.register_runtime(executable);
    } catch (const JavaRuntimeException& error) {
        throw LaunchFailure(fmt::format("The selected Java executable is invalid: {}", error.what()));
    }
}

} // namespace brackwood
