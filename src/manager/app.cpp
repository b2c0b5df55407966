#include "manager/app.hpp"

#include "manager/settings/settings_manager.hpp"

namespace brackwood {

fs::path user_data_dir(const PlatformInfo& platform)
{
    if (platform.is_macos())
        return home_directory() / "Library" / "Application Support";
    const fs::path configured = environment_variable(platform.is_windows() ? "APPDATA" : "XDG_DATA_HOME").value_or("");
    if (platform.is_windows())
        return configured.empty() ? home_directory() / "AppData" / "Roaming" : configured;
    // The XDG rules declare a relative value invalid.
    return configured.is_absolute() ? configured : home_directory() / ".local" / "share";
}

fs::path get_official_launcher_game_dir(const PlatformInfo& platform)
{
    if (platform.is_windows())
        return user_data_dir(platform) / ".minecraft";
    if (platform.is_macos())
        return user_data_dir(platform) / "minecraft";
    if (platform.is_linux())
        return home_directory() / ".minecraft";
    throw FileError(std::errc::not_supported, "Unsupported operating system: " + platform.platform_name);
}

fs::path App::game_dir() const
{
    if (settings_manager().get<GeneralSettings>().shares_official_launcher())
        return get_official_launcher_game_dir();
    return custom_game_dir().empty() ? default_game_dir() : custom_game_dir();
}

} // namespace brackwood
