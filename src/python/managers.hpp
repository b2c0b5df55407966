#pragma once

// The application builds its managers and its window through these. Each gives the plain class's behaviour until a
// plugin patches one of its operations, and is defined beside that class's bindings.

#include <filesystem>
#include <memory>
#include <string>

namespace brackwood {

class AccountManager;
class App;
class GameManager;
class GuiApp;
class LauncherMainWindow;
class PluginManager;
class ProfileManager;
class SettingsManager;
class TranslationManager;

namespace python {

std::shared_ptr<SettingsManager> make_settings_manager(const std::filesystem::path& path);

std::shared_ptr<TranslationManager> make_translation_manager(const std::filesystem::path& catalog_dir,
                                                             const std::string& language);

std::shared_ptr<ProfileManager> make_profile_manager(App& app);

std::shared_ptr<AccountManager> make_account_manager(App& app);

std::shared_ptr<GameManager> make_game_manager(App& app);

std::shared_ptr<PluginManager> make_plugin_manager(GuiApp& app);

std::unique_ptr<LauncherMainWindow> make_main_window(GuiApp& app);

} // namespace python
} // namespace brackwood
