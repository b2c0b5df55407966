#pragma once

namespace brackwood {

/// Marks the application object. Plugins know it as `core_lib.Launcher`.
class LauncherObject {};

} // namespace brackwood
