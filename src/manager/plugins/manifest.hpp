#pragma once

#include "manager/plugins/plugin_host.hpp"

namespace brackwood {

inline constexpr const char* PLUGIN_MANIFEST_NAME = "plugin.toml";

/// Reads and checks a plugin folder without running any of its code. Throws at the first rule that it breaks.
PluginManifest read_plugin_manifest(const fs::path& plugin_dir, PluginHost& host);

/// Three numbers, such as "1.0.0".
bool is_plugin_version(std::string_view version);

/// Checks an entry point such as "folder:file.py:function" without running the file, and names its module. Throws
/// `ValueError` for the first rule that it breaks.
ModuleSpec check_plugin_endpoint(const std::string& endpoint, const fs::path& plugin_dir, PluginHost& host);

} // namespace brackwood
