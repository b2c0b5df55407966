#include "manager/settings/models.hpp"

#include "core_lib/common/text.hpp"

namespace brackwood {
namespace {

/// A theme is named after its folder, so the name must not lead anywhere else.
Json validate_theme_name(const Json& value)
{
    auto name = trim(value.get<std::string>());
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
        throw ValueError("invalid theme name");
    return name;
}

Json validate_custom_client_id(const Json& value)
{
    if (value.is_null())
        return value;
    if (value.is_string()) {
        const auto text = trim(value.get<std::string>());
        if (text.empty())
            return nullptr;
        if (const auto uuid = parse_uuid(text))
            return *uuid;
    }
    throw ValueError("invalid client ID");
}

Json validate_token_refresh_interval(const Json& seconds)
{
    if (seconds < 60 || seconds > 86400)
        throw ValueError("token refresh interval must be at least 60 seconds and at most 1 day");
    return seconds;
}

} // namespace

const RecordModel<GeneralSettings>& GeneralSettings::model()
{
    static const RecordModel<GeneralSettings> model(
        "GeneralSettings",
        {
            {"language", &GeneralSettings::language, {"en", "zh-TW"}},
            {"compatibility_mode", &GeneralSettings::compatibility_mode, {"none", "official-launcher"}},
        });
    return model;
}

const RecordModel<AppearanceSettings>& AppearanceSettings::model()
{
    static const RecordModel<AppearanceSettings> model(
        "AppearanceSettings", {
                                  {"theme", &AppearanceSettings::theme, {}, validate_theme_name},
                                  {"launch_background", &AppearanceSettings::launch_background},
                              });
    return model;
}

const RecordModel<AccountSettings>& AccountSettings::model()
{
    static const RecordModel<AccountSettings> model(
        "AccountSettings",
        {
            {"credentials_save_method", &AccountSettings::credentials_save_method, {"system-keyring", "file"}},
            {"custom_client_id", &AccountSettings::custom_client_id, {}, validate_custom_client_id},
            {"enable_token_updater", &AccountSettings::enable_token_updater},
            {"token_refresh_interval", &AccountSettings::token_refresh_interval, {}, validate_token_refresh_interval},
        });
    return model;
}

const RecordModel<PluginSettings>& PluginSettings::model()
{
    static const RecordModel<PluginSettings> model(
        "PluginSettings", {
                              {"enabled", &PluginSettings::enabled},
                              {"is_plugin_warning_shown", &PluginSettings::is_plugin_warning_shown},
                          });
    return model;
}

const RecordModel<PageBarSettings>& PageBarSettings::model()
{
    static const RecordModel<PageBarSettings> model(
        "PageBarSettings",
        {
            {"focus_at_after_restart", &PageBarSettings::focus_at_after_restart},
            {"last_focused_page", &PageBarSettings::last_focused_page},
            {"page_bar_position", &PageBarSettings::page_bar_position, {"left", "right", "top", "bottom"}},
        });
    return model;
}

const RecordModel<GameSettings>& GameSettings::model()
{
    static const RecordModel<GameSettings> model(
        "GameSettings",
        {
            {"verify_hash_on_download", &GameSettings::verify_hash_on_download},
            {"verify_hash_on_launch", &GameSettings::verify_hash_on_launch},
            {"open_log_view_when_launch", &GameSettings::open_log_view_when_launch},
            {"action_after_launch", &GameSettings::action_after_launch, {"close", "stay-open", "minimize"}},
        });
    return model;
}

} // namespace brackwood
