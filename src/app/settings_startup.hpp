#pragma once

namespace brackwood {

class SettingsManager;

/// Loads the settings file, or writes one of defaults when there is none. A file that cannot be loaded is reported to
/// the player and left as it is: the launcher then runs on defaults and saves nothing.
void load_settings(SettingsManager& settings);

} // namespace brackwood
