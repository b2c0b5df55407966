// The road from a profile to a running game. `Procedure::run` is the map; each step follows in its order.

#include "core_lib/common/files.hpp"
#include "core_lib/game/asset.hpp"
#include "core_lib/game/library_core.hpp"
#include "core_lib/game/version_info.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/game/launch_inputs.hpp"
#include "manager/game/launch_steps.hpp"
#include "manager/game/player.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/settings/settings_manager.hpp"

namespace brackwood {

class LaunchManager::Procedure {
public:
    Procedure(LaunchManager& manager, const LaunchProfile& profile, LaunchResult& result)
        : manager_(manager), app_(manager.app_), profile_(profile),
          result_(result), shared_{fs::absolute(app_.game_dir())},
          game_dir_(fs::absolute(profile.game_dir.empty() ? app_.temp_dir() / "minecraft" : profile.game_dir)),
          steps_(app_, manager.manifests_, manager.java_, manager.game_files_, {shared_, game_dir_, game_dir_})
    {}

    void run()
    {
        const auto version = resolve_version();
        const auto sections = find_useful_part_in_specific_version_manifest(version.manifest);
        fs::create_directories(game_dir_);

        steps_.ensure_client(version);
        steps_.ensure_libraries(version);
        const auto account = launch_account();
        const auto asset_index = steps_.ensure_assets(version);
        const auto placeholders = placeholders_for(version, account, asset_index);
        const auto java = steps_.choose_java(version);
        start(command_for(version, sections, placeholders, java));
    }

private:
    using Version = ResolvedVersionManifest;

    Version resolve_version() const
    {
        const auto id = manager_.manifests_.resolve_version_alias(profile_.version_id);
        if (!id)
            throw LaunchFailure("Unable to resolve the correct version id of the profile.");
        auto version = manager_.manifests_.resolve_manifest(*id, nullptr, /*allow_rebuild=*/true);
        if (!version)
            throw LaunchFailure("Unable to resolve version manifest: " + *id);
        return std::move(*version);
    }

    /// A game checks its token only once it has started, so one that has expired must be renewed first.
    LaunchAccount launch_account() const
    {
        AccountManager& accounts = app_.account_manager();
        const auto current_id = accounts.get_current_account_id().value_or("");
        if (current_id.empty())
            throw LaunchFailure("Select a account before launching.");
        if (const auto failure = accounts.refresh_token_before_launch(current_id))
            throw LaunchFailure(*failure);
        auto account = accounts.get_launch_account();
        if (!account)
            throw LaunchFailure("Select a launch account before launching.");
        result_.access_token = account->access_token;
        return std::move(*account);
    }

    ArgumentMappings placeholders_for(const Version& version, const LaunchAccount& account,
                                      const Json& asset_index) const
    {
        auto placeholders = launch_placeholders(version, account, {shared_, game_dir_, game_dir_}, asset_index);
        placeholders.version_type = profile_.version_type;
        if (const auto& size = profile_.resolution)
            placeholders.resolution = {size->width, size->height};
        return placeholders;
    }

    Words command_for(const Version& version, const UsefulPart& sections, const ArgumentMappings& placeholders,
                      const fs::path& java) const
    {
        if (sections.main_class.empty())
            throw LaunchFailure("Main class does not exist in manifest.");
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
        app_.logger.debug("Launch command: {}", conceal_token(quoted_list(command), result_.access_token));
        this_worker::throw_if_stopped();
        result_.process = spawn_process(command, {.working_dir = game_dir_});
        manager_.running_.game_started(profile_.profile_id);
    }

    LaunchManager& manager_;
    App& app_;
    const LaunchProfile& profile_;
    LaunchResult& result_;
    const GameLayout shared_; ///< The versions, libraries and assets of every profile.
    const fs::path game_dir_; ///< Where this profile's game runs and keeps its worlds.
    const LaunchSteps steps_;
};

LaunchResult LaunchManager::launch(const LaunchProfile& profile)
{
    LaunchResult result;
    result.fail_callback = [this, id = profile.profile_id] { profile_failed(id); };
    result.success_callback = [&app = app_, id = profile.profile_id] {
        app.profile_manager().update_last_used_time(id);
        app.profile_manager().set_current_profile(id);
    };

    try {
        Procedure(*this, profile, result).run();
    } catch (const LaunchFailure& failure) {
        result.fail(failure.what());
    } catch (const CredentialStoreOutage& outage) {
        result.fail(outage.what());
    } catch (const std::exception&) {
        result.fail("Unable to launch. An unknown error occurred:\n" +
                    conceal_token(error_report(), result.access_token));
    }
    return result;
}

} // namespace brackwood
