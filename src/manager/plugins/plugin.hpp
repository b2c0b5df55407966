#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/text.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace brackwood {

/// One clause of a version range, such as ">=" and "0.0.1".
struct Specifier {
    std::string op;
    std::string version;

    std::string text() const { return op + version; }
};

/// A PEP 440 specifier set. Without clauses it admits every version.
struct SpecifierSet {
    std::vector<Specifier> clauses;

    /// "<0.1,>=0.0.1"
    std::string text() const;
};

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 8> OPERATORS{{
    {"==", "equal"},
    {"!=", "not equal"},
    {">", "higher than"},
    {">=", "not lower than"},
    {"<", "lower than"},
    {"<=", "not higher than"},
    {"~=", "compatible with"},
    {"===", "same"},
}};

/// "lower than 0.1, and not lower than 0.0.1"
std::string describe_specifier(const SpecifierSet& spec);

/// An entry file, and the module name under which it is imported.
struct ModuleSpec {
    std::string name;
    fs::path origin;
};

/// What a plugin's folder and its plugin.toml say.
struct PluginManifest {
    std::string id;
    std::string name;
    std::string group;
    std::string version;
    Json description; ///< Markdown, if it is a text at all.
    SpecifierSet api_version_range;
    std::string entrypoint;
    fs::path path;
    std::optional<fs::path> icon_path;
    std::optional<ModuleSpec> module_spec;
};

/// One plugin that was found. Contexts and the dialog's rows share it, and may outlive a reload.
class Plugin : public PluginManifest {
public:
    using Cleanup = std::function<void()>;
    /// Calls the plugin's entry function with a new context.
    using Entry = std::function<void(const std::shared_ptr<Plugin>& plugin, const fs::path& data_dir)>;

    explicit Plugin(PluginManifest manifest) : PluginManifest(std::move(manifest)) {}

    /// "group:id", as the settings name the plugin.
    std::string identity() const { return group + ':' + id; }
    std::string get_entrypoint_name() const;
    std::string get_support_api_range_string() const { return describe_specifier(api_version_range); }

    bool enabled() const { return enabled_; }
    bool is_changing_state() const { return changing_state_; }
    const Entry& entry() const { return entry_; }

    /// On any thread.
    void add_cleanup(Cleanup cleanup);
    bool has_cleanups() const;
    /// A copy, in the order of registration.
    std::vector<Cleanup> cleanups() const;

private:
    friend class PluginManager;

    std::vector<Cleanup> take_cleanups();
    /// Puts a clean-up that failed ahead of all others.
    void keep_cleanup(Cleanup cleanup);

    std::atomic<bool> enabled_ = false;
    std::atomic<bool> changing_state_ = false;
    Entry entry_;
    mutable std::mutex mutex_;
    std::vector<Cleanup> cleanups_;
};

} // namespace brackwood
