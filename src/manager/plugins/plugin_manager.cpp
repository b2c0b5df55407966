#include "manager/plugins/plugin_manager.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/qt/async.hpp"
#include "manager/app.hpp"
#include "manager/plugins/manifest.hpp"
#include "manager/settings/settings_manager.hpp"
#include "manager/widget/widget_manager.hpp"

#include <QCoreApplication>
#include <QScopeGuard>

#include <ranges>
#include <set>

namespace brackwood {
namespace {

/// Raises a flag until the scope ends, and then announces that.
[[nodiscard]] auto raise_flag(auto& flag, std::function<void()> announce)
{
    flag = true;
    return qScopeGuard([&flag, announce = std::move(announce)] {
        flag = false;
        guarded(announce);
    });
}

std::vector<fs::path> sub_folders(const fs::path& root)
{
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (is_folder(entry.path()))
            folders.push_back(entry.path());
    }
    // The order decides whose override wins, so it must not depend on the file system.
    std::ranges::sort(folders);
    return folders;
}

} // namespace

PluginManager::PluginManager(App& app, std::unique_ptr<PluginHost> host) : app_(app), host_(std::move(host))
{
    const auto load = [this] { guarded([this] { load_plugins(); }); };
    connect(&signals, &PluginSignals::load_plugins, this, load);
    connect(&signals, &PluginSignals::reload_plugins, this, load);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        quitting_ = true;
        guarded([this] { shutdown_plugins(); });
    });
}

PluginManager::~PluginManager()
{
    drop_plugins();
}

std::vector<PluginPointer> PluginManager::plugins() const
{
    const std::scoped_lock lock(mutex_);
    return plugins_;
}

void PluginManager::load_plugins()
{
    const auto is_changing = [](const auto& plugin) { return plugin->is_changing_state(); };
    if (loading_ || updating_plugin_state_ || std::ranges::any_of(plugins(), is_changing))
        return;
    const auto finish = raise_flag(loading_, [this] { Q_EMIT signals.plugins_loaded(); });
    reload();
}

void PluginManager::reload()
{
    std::set<std::string> wanted;
    try {
        const auto saved = app_.settings_manager().get<PluginSettings>().enabled;
        wanted.insert(saved.begin(), saved.end());
    } catch (const std::exception& error) {
        show_error(fmt::format("Failed to read plugin enabled states: {}", error.what()), std::current_exception());
        return;
    }
    for (const auto& plugin : plugins()) {
        if (plugin->enabled())
            wanted.insert(plugin->identity());
    }

    if (!shutdown_plugins())
        return;
    drop_plugins();
    load_plugins_from_path(app_.internal_plugins_dir());
    load_plugins_from_path(app_.plugins_dir());
    for (const auto& plugin : plugins()) {
        if (wanted.contains(plugin->identity()))
            enable_plugin(plugin);
    }
}

void PluginManager::drop_plugins()
{
    std::vector<PluginPointer> dropped;
    {
        const std::scoped_lock lock(mutex_);
        dropped.swap(plugins_);
    }
    // A plugin that keeps its context forms a cycle with its record, which Python's collector cannot see.
    for (const auto& plugin : dropped) {
        plugin->entry_ = nullptr;
        plugin->take_cleanups();
    }
}

void PluginManager::load_plugins_from_path(const fs::path& plugins_dir)
{
    std::vector<fs::path> folders;
    try {
        folders = sub_folders(plugins_dir);
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::no_such_file_or_directory)
            show_error(fmt::format("Failed to load plugins from {}: {}", plugins_dir, error.what()),
                       std::current_exception());
    }

    for (const auto& folder : folders) {
        auto plugin = load_plugin_config(folder);
        if (!plugin)
            continue;
        App::logger.debug("Loading plugin: {}", plugin->id);
        if (init_plugin_entry(*plugin)) {
            const std::scoped_lock lock(mutex_);
            plugins_.push_back(std::move(plugin));
        }
    }
}

PluginPointer PluginManager::load_plugin_config(const fs::path& plugin_dir) const
{
    const auto manifest = plugin_dir / PLUGIN_MANIFEST_NAME;
    if (!path_exists(manifest)) {
        show_error(fmt::format("Plugin config not found for plugin: {}", plugin_dir));
        return nullptr;
    }
    try {
        return std::make_shared<Plugin>(read_plugin_manifest(plugin_dir, *host_));
    } catch (const std::exception& error) {
        show_error(fmt::format("Failed to load plugin config: {}\n{}", manifest, error.what()),
                   std::current_exception());
        return nullptr;
    }
}

bool PluginManager::init_plugin_entry(Plugin& plugin) const
{
    try {
        plugin.entry_ = host_->import_entry(plugin.module_spec.value(), plugin.get_entrypoint_name());
        return true;
    } catch (const std::exception&) {
        report_failure("initialize plugin entry", plugin, std::current_exception());
        return false;
    }
}

bool PluginManager::enable_plugin(const PluginPointer& plugin)
{
    if (plugin->is_changing_state())
        return false;
    if (plugin->enabled())
        return true;
    const auto finish =
        raise_flag(plugin->changing_state_, [this, plugin] { Q_EMIT signals.plugin_state_changed(plugin); });
    plugin->enabled_ = cleanup_plugin(*plugin) && run_entry(plugin);
    return plugin->enabled();
}

bool PluginManager::run_entry(const PluginPointer& plugin) const
{
    try {
        const auto entry = plugin->entry();
        if (!entry)
            throw ValueError("Plugin entry has not been initialized.");
        entry(plugin, create_data_dir(*plugin));
        return true;
    } catch (const std::exception&) {
        const auto error = std::current_exception();
        cleanup_plugin(*plugin);
        report_failure("enable plugin", *plugin, error);
        return false;
    }
}

fs::path PluginManager::create_data_dir(const Plugin& plugin) const
{
    const auto root = fs::weakly_canonical(app_.data_dir() / "plugins");
    // The group and the id are each a folder of their own: joined, "tools" and "/etc" would make "tools//etc",
    // which is "tools:etc"'s folder.
    const auto is_rooted = [](const std::string& part) { return part.starts_with('/') || part.starts_with('\\'); };
    const auto folder = is_rooted(plugin.group) || is_rooted(plugin.id)
                            ? std::nullopt
                            : try_confine(root, plugin.group + '/' + plugin.id);
    if (!folder || !resolves_inside(root, *folder) || fs::weakly_canonical(*folder) == root)
        throw ValueError("Invalid plugin data directory: " + plugin.identity());
    fs::create_directories(*folder);
    return fs::canonical(*folder);
}

bool PluginManager::disable_plugin(const PluginPointer& plugin)
{
    if (plugin->is_changing_state())
        return false;
    const auto finish =
        raise_flag(plugin->changing_state_, [this, plugin] { Q_EMIT signals.plugin_state_changed(plugin); });
    if (!cleanup_plugin(*plugin))
        return false;
    plugin->enabled_ = false;
    return true;
}

bool PluginManager::cleanup_plugin(Plugin& plugin) const
{
    auto cleanups = plugin.take_cleanups();
    for (auto& cleanup : cleanups | std::views::reverse) {
        try {
            cleanup();
        } catch (const std::exception&) {
            report_failure("clean up plugin", plugin, std::current_exception());
            plugin.keep_cleanup(std::move(cleanup));
        }
    }
    return !plugin.has_cleanups();
}

bool PluginManager::shutdown_plugins()
{
    bool success = true;
    const auto loaded = plugins();
    for (const auto& plugin : loaded | std::views::reverse) {
        if (plugin->enabled() || plugin->has_cleanups())
            success = disable_plugin(plugin) && success;
    }
    return success;
}

bool PluginManager::set_plugin_enabled(const PluginPointer& plugin, bool enabled)
{
    if (updating_plugin_state_ || plugin->is_changing_state())
        return false;
    const auto finish =
        raise_flag(updating_plugin_state_, [this, plugin] { Q_EMIT signals.plugin_state_changed(plugin); });

    const bool was_enabled = plugin->enabled();
    try {
        return switch_and_save(plugin, enabled);
    } catch (const std::exception&) {
        const auto error = std::current_exception();
        if (plugin->enabled() != was_enabled)
            was_enabled ? enable_plugin(plugin) : disable_plugin(plugin);
        report_failure("save enabled state for plugin", *plugin, error);
        return false;
    }
}

bool PluginManager::switch_and_save(const PluginPointer& plugin, bool enabled)
{
    auto& settings = app_.settings_manager();
    const auto previous = settings.get<PluginSettings>();
    if (!(enabled ? enable_plugin(plugin) : disable_plugin(plugin)))
        return false;
    if (is_one_of(plugin->identity(), previous.enabled) == enabled)
        return true;

    auto updated = previous;
    std::erase(updated.enabled, plugin->identity());
    if (enabled)
        updated.enabled.push_back(plugin->identity());
    settings.set(updated);
    try {
        settings.save();
    } catch (...) {
        settings.set(previous);
        throw;
    }
    return true;
}

void PluginManager::report_failure(std::string_view action, const Plugin& plugin, const std::exception_ptr& error) const
{
    show_error(fmt::format("Failed to {}: {}\n{}", action, plugin.id, message_of(error)), error);
}

void PluginManager::show_error(const std::string& message, const std::exception_ptr& error) const
{
    const auto details = error ? message + '\n' + error_report(error) : message;
    // The event loop that would show the box, and log it, has ended.
    if (quitting_) {
        App::logger.log(LogLevel::Error, details);
        return;
    }
    Q_EMIT app_.widget_manager().signal.show_and_print_error_message(
        {.title = app_.tr_text("Plugin Error"), .message = to_qt(message), .error = to_qt(details)});
}

} // namespace brackwood
