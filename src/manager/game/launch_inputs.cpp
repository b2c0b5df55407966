/*
 * Gathers what a launch needs before its command can be built: the values for the placeholders in
 * the version's arguments, the current account's credentials, and the request that asks for a Java
 * executable. The functions keep no state between calls and work on what they are handed. Trouble
 * with the account leaves as a `LaunchFailure` that carries the text to show.
 */
#include "manager/game/launch_inputs.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/constant.hpp"
#include "core_lib/game/asset_index.hpp"
#include "core_lib/game/library_core.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/accounts/records.hpp"
#include "manager/accounts/store_outage.hpp"
#include "manager/game/manifest_manager.hpp"

namespace brackwood {

ArgumentMappings launch_placeholders(const ResolvedVersionManifest& version, const LaunchAccount& account,
                                     const LaunchPlaces& places, const Json& asset_index)
{
    const auto& shared = places.shared;
    // A manifest without an asset index id gives an empty id, which goes into both the search for
    // the assets folder and `assets_index_name`.
    const auto asset_id = text_at(member(version.manifest, "assetIndex"), "id").value_or("");
    const auto assets = find_correct_assets_dir(asset_id, shared.assets_dir(), places.launcher_root, asset_index);
    // The jar goes by `client_version_id`, but the version name and the natives folder by
    // `version_id`. The two ids must not be swapped.
    const auto jar = shared.client_jar(version.client_version_id);
    return {.player_name = account.player_name,
            .version_name = version.version_id,
            .game_directory = posix_path(places.game_dir),
            .assets_root = posix_path(assets),
            .game_assets = assets.string(),
            .assets_index_name = asset_id,
            .auth_uuid = account.minecraft_uuid,
            .auth_access_token = account.access_token,
            .clientid = CLIENT_ID,
            .auth_xuid = account.xuid,
            .user_type = account.user_type,
            .natives_directory = posix_path(shared.natives_dir(version.version_id)),
            .launcher_name = LAUNCHER_NAME,
            .launcher_version = LAUNCHER_VERSION,
            .classpath = generate_classpath(version.manifest, shared.libraries_dir(), jar),
            .classpath_separator = std::string(1, get_platform_info().path_list_separator()),
            .library_directory = posix_path(shared.libraries_dir()),
            .client_jar_name = jar.filename().string()};
}

LaunchAccount renewed_launch_account(AccountManager& accounts, const MissingAccountTexts& texts)
{
    // An absent id and an empty one both count as having no account.
    const auto current_id = accounts.get_current_account_id().value_or("");
    if (current_id.empty())
        throw LaunchFailure(texts.no_account);
    // The renewal comes before the credentials are read below, so that they are read as it left
    // them. A value here is the reason for a failure, and none means success.
    if (const auto failure = accounts.refresh_token_before_launch(current_id))
        throw LaunchFailure(*failure);
    // The player's message, which says that the account is kept.
    std::optional<LaunchAccount> account;
    try {
        // Only an outage of the store is turned into a `LaunchFailure` here. Any other exception
        // passes through to the caller.
        account = accounts.get_launch_account();
    } catch (const CredentialStoreOutage& outage) {
        throw LaunchFailure(outage.what());
    }
    if (!account)
        throw LaunchFailure(texts.no_token);
    return std::move(*account);
}

std::shared_ptr<SelectPathRequest> java_executable_request(std::string_view major_version)
{
    const auto title = fmt::format("Require a java executable path to launch game. (Major Version: {})", major_version);
    return std::make_shared<SelectPathRequest>(to_qt(title), QString(),
                                               "Java executable (java.exe javaw.exe java);;All files (*)");
}

} // namespace brackwood
