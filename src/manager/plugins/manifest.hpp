#pragma once

#include "manager/plugins/plugin_host.hpp"

namespace brackwood {

inline constexpr const char* PLUGIN_MANIFEST_NAME = "plugin.toml";

/// Reads and checks a plugin folder without running any of its code. Throws at the first rule that it breaks.
PluginManifest read_plugin_manifest(const fs::path& plugin_dir, PluginHost& host);

} // namespace brackwood
