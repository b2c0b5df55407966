#pragma once

#include "manager/settings/section_model.hpp"

namespace brackwood {

// The tables of settings.toml. The allowed values of each choice stand in models.cpp.

struct GeneralSettings {
    static constexpr const char* SECTION = "general";
    static const RecordModel<GeneralSettings>& model();

    std::string language = "zh-TW";
    std::string compatibility_mode = "none";

    /// The game directory and the profiles are those of the official launcher.
    bool shares_official_launcher() const { return compatibility_mode == "official-launcher"; }
};

struct AppearanceSettings {
    static constexpr const char* SECTION = "appearance";
    static const RecordModel<AppearanceSettings>& model();

    std::string theme = "system";
    std::string launch_background; ///< The path of an image; empty for the default picture.
};

struct AccountSettings {
    static constexpr const char* SECTION = "account";
    static const RecordModel<AccountSettings>& model();

    std::string credentials_save_method = "system-keyring";
    std::optional<std::string> custom_client_id; ///< A UUID in canonical form.
    bool enable_token_updater = true;
    int token_refresh_interval = 600; ///< Seconds.
};

struct PluginSettings {
    static constexpr const char* SECTION = "plugins";
    static const RecordModel<PluginSettings>& model();

    std::vector<std::string> enabled; ///< "group:id" of each enabled plugin.
    bool is_plugin_warning_shown = false;
};

struct PageBarSettings {
    static constexpr const char* SECTION = "page-bar";
    static const RecordModel<PageBarSettings>& model();

    bool focus_at_after_restart = false;
    std::string last_focused_page; ///< A page button's id.
    std::string page_bar_position = "left";
};

struct GameSettings {
    static constexpr const char* SECTION = "game";
    static const RecordModel<GameSettings>& model();

    bool verify_hash_on_download = true;
    bool verify_hash_on_launch = true;
    bool open_log_view_when_launch = true;
    std::string action_after_launch = "stay-open";
};

} // namespace brackwood
