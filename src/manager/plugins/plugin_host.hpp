#pragma once

#include "manager/plugins/plugin.hpp"

namespace brackwood {

struct VersionCheck {
    SpecifierSet range;
    bool contains = false;
};

struct FunctionCheck {
    bool is_check_success = false;
    bool is_function_exist = false;
};

/// What the plugin manager needs of the interpreter, which starts at the first call. A failure of plugin code is
/// thrown as a `TracedError`.
class PluginHost {
public:
    virtual ~PluginHost() = default;

    /// Absent when `range` is no specifier set.
    virtual std::optional<VersionCheck> check_version(const std::string& range, const std::string& version) = 0;
    virtual bool is_identifier(const std::string& text) = 0;
    virtual FunctionCheck is_function_in_file(const fs::path& file_path, const std::string& function_name) = 0;

    /// Runs the entry file's top-level code.
    virtual Plugin::Entry import_entry(const ModuleSpec& spec, const std::string& function_name) = 0;
};

} // namespace brackwood
