#pragma once

#include "core_lib/constant.hpp"
#include "core_lib/i18n.hpp"
#include "core_lib/log/logger.hpp"
#include "core_lib/platform/platform.hpp"

class QWidget;

namespace brackwood {

class AccountManager;
class GameManager;
class LogCaptureHandler;
class PluginManager;
class ProfileManager;
class SettingsManager;
class WidgetManager;

/// Where the official launcher keeps the game on that system.
fs::path get_official_launcher_game_dir(const PlatformInfo& platform = get_platform_info());

/// Where that system keeps each user's application data.
fs::path user_data_dir(const PlatformInfo& platform = get_platform_info());

/// What a manager sees of the application: the directories, the log, translation and the other managers.
/// The managers outlive every worker, so a worker may hold a reference to this.
class App {
public:
    struct Options {
        fs::path program_dir;
        fs::path work_dir;
        fs::path custom_game_dir; ///< Empty for `default_game_dir`.
        std::shared_ptr<LogCaptureHandler> log_capture_handler;
        bool debug = false;
    };

    explicit App(Options options) : options_(std::move(options)) {}
    virtual ~App() = default;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    static constexpr const Logger& logger = main_logger;

    LogCaptureHandler& log_capture_handler() const { return *options_.log_capture_handler; }
    bool debug() const { return options_.debug; }
    static std::string launcher_version() { return LAUNCHER_VERSION; }

    // The player's data. None of these creates its folder.
    const fs::path& work_dir() const { return options_.work_dir; }
    fs::path temp_dir() const { return work_dir() / "temp"; }
    fs::path config_dir() const { return work_dir() / "config"; }
    fs::path data_dir() const { return work_dir() / "data"; }
    fs::path log_dir() const { return work_dir() / "log"; }
    fs::path root_settings_dir() const { return data_dir() / "settings.toml"; }
    fs::path user_themes_dir() const { return data_dir() / "themes"; }
    fs::path plugins_dir() const { return work_dir() / "plugins"; }

    // The game's files.
    fs::path default_game_dir() const { return work_dir() / "game"; }
    const fs::path& custom_game_dir() const { return options_.custom_game_dir; }
    /// Follows the compatibility mode from one call to the next.
    fs::path game_dir() const;

    // What ships with the program.
    const fs::path& program_dir() const { return options_.program_dir; }
    fs::path resources_dir() const { return program_dir() / "resources"; }
    fs::path translations_dir() const { return resources_dir() / "translations"; }
    fs::path internal_plugins_dir() const { return resources_dir() / "builtin_plugins"; }
    fs::path icon_dir() const { return resources_dir() / "icons"; }
    fs::path icon_path() const { return icon_dir() / "icon.png"; }
    fs::path styles_path() const { return resources_dir() / "styles"; }
    fs::path built_in_themes_dir() const { return resources_dir() / "themes"; }

    WidgetManager& widget_manager() const { return *managers_.widget; }
    SettingsManager& settings_manager() const { return *managers_.settings; }
    TranslationManager& i18n() const { return *managers_.i18n; }
    ProfileManager& profile_manager() const { return *managers_.profile; }
    AccountManager& account_manager() const { return *managers_.account; }
    GameManager& game_manager() const { return *managers_.game; }
    PluginManager& plugin_manager() const { return *managers_.plugin; }

    /// For the GUI thread. Null until the window has been built.
    virtual QWidget* main_window() const = 0;

    /// On any thread: `tr_text("Version: {version}", {{"version", LAUNCHER_VERSION}})`.
    virtual QString tr_text(const QString& key, const TextValues& values = {}) const
    {
        return i18n().translate(key, values);
    }

protected:
    /// The derived class builds them in this order, each using those before it. They go in the opposite order.
    struct Managers {
        std::shared_ptr<WidgetManager> widget;
        std::shared_ptr<SettingsManager> settings;
        std::shared_ptr<TranslationManager> i18n;
        std::shared_ptr<ProfileManager> profile;
        std::shared_ptr<AccountManager> account;
        std::shared_ptr<GameManager> game;
        std::shared_ptr<PluginManager> plugin;
    };

    Options options_;
    Managers managers_;
};

} // namespace brackwood
