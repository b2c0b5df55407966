// The road from a profile to a running game. `Procedure::run` is the map; each step follows in its order.

#include "core_lib/common/files.hpp"
#include "core_lib/game/asset.hpp"
#include "core_lib/game/library_core.hpp"
#include "core_lib/game/version_info.hpp"
#include "manager/accounts/records.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/game/launch_inputs.hpp"
#include "manager/game/player.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/settings/settings_manager.hpp"

namespace brackwood {

// Carries one launch from its profile to a spawned process. Each step hands its outcome to the
// next through `run`, and a step that cannot go on throws, which `launch` turns into a failed
// result. Only two things are written to the result on the way: the access token and the process.
// The manager, profile and result are held by reference, so a `Procedure` must not outlive the
// call that made it.
class LaunchManager::Procedure {
public:
    // Paths are made absolute because the game starts with `game_dir_` as its working directory,
    // where a relative jar or library path would lead elsewhere. A profile without a folder of its
    // own gets `minecraft` under the temporary folder. `app_` must stay declared before `shared_`
    // and `game_dir_`, as both are initialised from it.
    Procedure(LaunchManager& manager, const LaunchProfile& profile, LaunchResult& result)
        : manager_(manager), app_(manager.app_), profile_(profile),
          result_(result), shared_{fs::absolute(app_.game_dir())},
          game_dir_(fs::absolute(profile.game_dir.empty() ? app_.temp_dir() / "minecraft" : profile.game_dir))
    {}

    void run()
    {
        const auto version = resolve_version();
        const auto sections = find_useful_part_in_specific_version_manifest(version.manifest);
        // Made before the assets step, which may put copies in it, and before `start`, which runs
        // the game in it.
        fs::create_directories(game_dir_);

        // The client and the libraries must be on the disk before the placeholders are worked out,
        // since the classpath is generated from them.
        ensure_client(version);
        ensure_libraries(version);
        const auto account = launch_account();
        const auto asset_index = ensure_assets(version);
        const auto placeholders = placeholders_for(version, account, asset_index);
        const auto java = choose_java(version);
        start(command_for(version, sections, placeholders, java));
    }

private:
    using Version = ResolvedVersionManifest;

    Version resolve_version() const
    {
        const auto id = manager_.manifests_.resolve_version_alias(profile_.version_id);
        // An alias that leads to no version ends the launch here, while a version that is known
        // but has no usable manifest ends it below, with its id in the message.
        if (!id)
            throw LaunchFailure("Unable to resolve the correct version id of the profile.");
        auto version = manager_.manifests_.resolve_manifest(*id, nullptr, /*allow_rebuild=*/true);
        if (!version)
            throw LaunchFailure("Unable to resolve version manifest: " + *id);
        return std::move(*version);
    }

    void ensure_client(const Version& version) const
    {
        const auto jar = shared_.client_jar(version.client_version_id);
        // The download runs only when the check fails, so a jar that passes it costs no request.
        if (!check_core_file_exists_and_verify(version.manifest, jar))
            run_job(ClientJob{version.client_version_id, jar, version.manifest},
                    "Unable to launch game. Client download failed.");
    }

    void ensure_libraries(const Version& version) const
    {
        const auto libraries = shared_.libraries_dir();
        const auto natives = shared_.natives_dir(version.version_id);
        // Read at each launch, so a changed setting counts from the next one.
        const bool verify_hash = app_.settings_manager().get<GameSettings>().verify_hash_on_launch;
        if (!check_full_libraries_exists(version.manifest, libraries, natives, {.verify_hash = verify_hash}))
            run_job(LibrariesJob{version.version_id, libraries, natives, version.manifest},
                    "Unable to launch game due to certain dependencies download failure.", /*tells_why=*/true);
    }

    LaunchAccount launch_account() const
    {
        auto account =
            renewed_launch_account(app_.account_manager(), {.no_account = "Select a account before launching.",
                                                            .no_token = "Select a launch account before launching."});
        // Kept in the result because `start` needs it to hide the token in the logged command, and
        // `launch` to hide it in an error report. It must be set before any step puts the token
        // into text.
        result_.access_token = account.access_token;
        return account;
    }

    /// The index that the assets were found complete against, or null after a download. Versions before 1.6 read
    /// `resources` in the directory that they run in, so their copies go to the profile's.
    Json ensure_assets(const Version& version) const
    {
        if (auto index = complete_asset_index(version.manifest, shared_.assets_dir(), game_dir_))
            return std::move(*index);
        run_job(AssetsJob{.target_version = version.version_id,
                          .assets_dir = shared_.assets_dir(),
                          .manifest = version.manifest,
                          .launcher_root = game_dir_},
                "Unable to launch game due to certain assets download failure.");
        // Null makes `launch_placeholders` read the index that is saved on the disk, instead of
        // one read before the download.
        return {};
    }

    /// With `tells_why`, the failure names the file that failed and why, as a jar that the archive reader refuses
    /// would otherwise fail the launch with no word of which one.
    void run_job(GameFileJob job, const char* failure, bool tells_why = false) const
    {
        // The request is shared with the task and kept here, as its result and its failure are
        // read after the wait.
        const auto request = std::make_shared<GameFileDownloadRequest>(std::move(job));
        manager_.game_files_.start_task(request);
        // No time limit: the worker blocks until the job ends.
        request->wait(std::nullopt);
        // Anything other than a result of true ends the launch, so the steps after a job can count
        // on its files.
        if (request->result() == GameFileOutcome(true))
            return;
        if (tells_why && request->failure)
            throw LaunchFailure(fmt::format("{}\n{}", failure, *request->failure));
        throw LaunchFailure(failure);
    }

    ArgumentMappings placeholders_for(const Version& version, const LaunchAccount& account,
                                      const Json& asset_index) const
    {
        // The game's folder is also given as the launcher root, matching `ensure_assets`, so that
        // old versions' `resources` are looked for where they were copied to.
        auto placeholders = launch_placeholders(version, account, {shared_, game_dir_, game_dir_}, asset_index);
        placeholders.version_type = profile_.version_type;
        // Without a resolution the placeholder is left unset. `command_for` derives
        // `has_custom_resolution` from the same field, and the two must agree: a profile set to
        // 1280 by 720 fills in both numbers and turns the feature on.
        if (const auto& size = profile_.resolution)
            placeholders.resolution = {size->width, size->height};
        return placeholders;
    }

    /// One that is known, else the vendor's if the player wants it, else one that the player picks.
    fs::path choose_java(const Version& version) const
    {
        const auto required = JavaRequirement::of(version.manifest);
        auto runtime = manager_.java_.resolve_runtime({.manifest = version.manifest});
        // The question comes last in the condition, so the player is asked only when no known
        // runtime fits and the manifest names a component to install.
        if (!runtime && !required.component.empty() && wants_vendor_java(version, required))
            runtime = install_java(version, required);
        // Reached after a No, a failed installation, or a manifest without a component.
        // `ask_for_java` either returns a runtime or throws, so `runtime` holds a value from here
        // on.
        if (!runtime)
            runtime = ask_for_java(required);
        app_.logger.debug("Java executable path is: {}", runtime->executable.generic_string());
        return runtime->executable;
    }

    bool wants_vendor_java(const Version& version, const JavaRequirement& required) const
    {
        const TextValues values{{"version", version.version_id}, {"major", required.major_text()}};
        const auto message =
            app_.tr_text("Minecraft {version} requires Java {major}. Download the Mojang runtime now?", values) +
            "\n\n" + app_.tr_text("Choose No to pick a Java of your own instead.");
        const auto question = std::make_shared<AskForRequest>(app_.tr_text("Java Runtime Required"), message);
        // No answer in time counts as No, which leads on to the file picker and does not end the
        // launch.
        return app_.widget_manager().ask(question, QUESTION_TIMEOUT).value_or(false);
    }

    std::optional<JavaRuntime> install_java(const Version& version, const JavaRequirement& required) const
    {
        // The row shows the installation's progress, and its `task_id` ties the closing signal
        // below to it.
        const auto row =
            manager_.manifests_.create_download_progress_callback("Installing Java " + required.major_text());
        try {
            auto runtime = manager_.java_.ensure_runtime(version.manifest, true,
                                                         {row.callback, manager_.game_files_.redownload_callback()});
            Q_EMIT downloads(app_).finished(row.task_id);
            return runtime;
        } catch (const std::exception& error) {
            // An error while the worker is being stopped leaves from here, so it is neither shown
            // as a failed download nor followed by a request to pick a Java.
            this_worker::throw_if_stopped();
            Q_EMIT downloads(app_).failed(row.task_id, to_qt(error.what()));
            app_.logger.warning("Automatic Java installation failed: {}", error.what());
            // A failed installation is not a failed launch: `choose_java` goes on to ask the
            // player.
            return std::nullopt;
        }
    }

    JavaRuntime ask_for_java(const JavaRequirement& required) const
    {
        const auto major = required.major_text();
        const auto chosen = app_.widget_manager().ask(java_executable_request(major), QUESTION_TIMEOUT);
        // No value means that the time ran out, and an empty path that nothing was picked. Each
        // gets its own message.
        if (!chosen)
            throw LaunchFailure(JAVA_SELECTION_TIMED_OUT);
        if (chosen->isEmpty())
            throw LaunchFailure(fmt::format("Java {} is required to launch this version.", major));

        // Registered before the comparison, because the major version is known only from the
        // runtime that this returns.
        auto runtime = register_java(to_path(*chosen));
        // The major version must match exactly, and a newer one is refused as well: if 17 is
        // required and the player picks a 21, the launch ends with a message that names both.
        if (runtime.major_version != required.major_version)
            throw LaunchFailure(fmt::format("Minecraft requires Java {}, but the selected executable is Java {}.",
                                            major, runtime.major_version));
        app_.logger.debug("Use specified java executable path: {}", runtime.executable.generic_string());
        return runtime;
    }

    JavaRuntime register_java(const fs::path& executable) const
    {
        try {
            // Only a refusal of the executable is put in the player's terms. Other exceptions go
            // on to `launch`, which reports them as unknown errors.
            return manager_.java_.register_runtime(executable);
        } catch (const JavaRuntimeException& error) {
            throw LaunchFailure(fmt::format("The selected Java executable is invalid: {}", error.what()));
        }
    }

    Words command_for(const Version& version, const UsefulPart& sections, const ArgumentMappings& placeholders,
                      const fs::path& java) const
    {
        if (sections.main_class.empty())
            throw LaunchFailure("Main class does not exist in manifest.");
        // Built through the manager, so that an override of `generate_command` and the words of
        // the hook both apply. The profile's Java arguments are one string, split here into words
        // as a shell would.
        return manager_.generate_command(profile_, version.manifest,
                                         {.arg_maps = placeholders,
                                          .main_class = sections.main_class,
                                          .java_path = java.generic_string(),
                                          .full_args = sections.full_args(),
                                          .features = {{"has_custom_resolution", profile_.resolution.has_value()}},
                                          .user_jvm_args = split_shell_words(profile_.java_args)});
    }

    void start(const Words& command) const
    {
        // The command holds the real token among its arguments, so it must not be logged without
        // this replacement.
        app_.logger.debug("Launch command: {}", conceal_token(quoted_list(command), result_.access_token));
        // The last point at which a stop can prevent the game from starting.
        this_worker::throw_if_stopped();
        result_.process = spawn_process(command, {.working_dir = game_dir_});
        // Counted only once the process exists, so a spawn that throws leaves no game behind in
        // the count. `profile_finished` takes it off again.
        manager_.running_.game_started(profile_.profile_id);
    }

    LaunchManager& manager_;
    App& app_;
    const LaunchProfile& profile_;
    LaunchResult& result_;
    const GameLayout shared_; ///< The versions, libraries and assets of every profile.
    const fs::path game_dir_; ///< Where this profile's game runs and keeps its worlds.
};

LaunchResult LaunchManager::launch(const LaunchProfile& profile)
{
    LaunchResult result;
    // The callbacks copy the id, as the result may be used after `profile` is gone. The manager
    // and the app are not copied and must outlive the result.
    result.fail_callback = [this, id = profile.profile_id] { profile_failed(id); };
    result.success_callback = [&app = app_, id = profile.profile_id] {
        app.profile_manager().update_last_used_time(id);
        app.profile_manager().set_current_profile(id);
    };

    try {
        // `LaunchFailure` is itself a `std::exception`, so its handler must stay first, or its
        // plain message would be reported as an unknown error.
        Procedure(*this, profile, result).run();
    } catch (const LaunchFailure& failure) {
        result.fail(failure.what());
    } catch (const std::exception&) {
        // The report may quote the token if the failure came after the account step, so it is
        // concealed before it goes into the result.
        result.fail("Unable to launch. An unknown error occurred:\n" +
                    conceal_token(error_report(), result.access_token));
    }
    return result;
}

} // namespace brackwood
