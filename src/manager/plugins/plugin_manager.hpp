#pragma once

#include "manager/plugins/plugin_host.hpp"

#include <QObject>

namespace brackwood {

class App;

using PluginPointer = std::shared_ptr<Plugin>;

class PluginSignals : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // Emitting one of these two loads the plugins before the emit returns.
    void load_plugins();
    void reload_plugins();

    /// After every load, an abandoned one too.
    void plugins_loaded();
    /// After every attempt to switch the plugin, whatever came of it.
    void plugin_state_changed(const brackwood::PluginPointer& plugin);
};

/// Finds, loads, enables and disables the plugins, on the GUI thread. No failure of a plugin's reaches the caller:
/// each becomes a "Plugin Error" report.
class PluginManager : public QObject {
    Q_OBJECT

public:
    PluginManager(App& app, std::unique_ptr<PluginHost> host);
    ~PluginManager() override;

    App& app() const { return app_; }
    PluginHost& host() const { return *host_; }

    /// In the order of loading: the built-in ones first. On any thread.
    std::vector<PluginPointer> plugins() const;

    /// Shuts the plugins down, reads both plugin folders anew and enables those that were enabled or are saved so.
    virtual void load_plugins();
    virtual void load_plugins_from_path(const fs::path& plugins_dir);

    /// Switches the plugin and saves the choice, or does neither.
    virtual bool set_plugin_enabled(const PluginPointer& plugin, bool enabled);
    virtual bool enable_plugin(const PluginPointer& plugin);
    /// False while a clean-up still fails; it is kept for the next attempt.
    virtual bool disable_plugin(const PluginPointer& plugin);
    virtual bool shutdown_plugins();

    /// On any thread. The box shows the message, and the log gets the error's traceback too.
    void show_error(const std::string& message, const std::exception_ptr& error = nullptr) const;

    PluginSignals signals{this};

    // The steps of the operations above, which plugins may take one by one.

    /// Null once the reason has been reported.
    PluginPointer load_plugin_config(const fs::path& plugin_dir) const;
    /// Imports the entry file. False once the failure has been reported.
    bool init_plugin_entry(Plugin& plugin) const;
    /// Runs the clean-ups, newest first. False while one still fails.
    bool cleanup_plugin(Plugin& plugin) const;
    /// The plugin's own folder, which it keeps across reloads. Throws `ValueError` if it would not lie in the root.
    fs::path create_data_dir(const Plugin& plugin) const;
    bool is_updating_plugin_state() const { return updating_plugin_state_; }

private:
    void reload();
    bool run_entry(const PluginPointer& plugin) const;
    bool switch_and_save(const PluginPointer& plugin, bool enabled);
    void report_failure(std::string_view action, const Plugin& plugin, const std::exception_ptr& error) const;
    void drop_plugins();

    App& app_;
    std::unique_ptr<PluginHost> host_;
    mutable std::mutex mutex_;
    std::vector<PluginPointer> plugins_;
    // Plugin code runs inside these operations, and may call back into them.
    bool loading_ = false;
    bool updating_plugin_state_ = false;
    std::atomic<bool> quitting_ = false;
};

} // namespace brackwood
