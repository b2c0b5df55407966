#pragma once

#include "manager/plugins/plugin_host.hpp"
#include "python/api_registry.hpp"

namespace brackwood {
class GuiApp;
}

namespace brackwood::python {

/// Calls a plugin's function, and throws any failure with its traceback.
void call_plugin(const std::function<void()>& call);

/// Absent when `range` is no specifier set. The interpreter must be running.
std::optional<VersionCheck> check_version_range(const std::string& range, const std::string& version);

/// A plugin's entry function, as a `Plugin::Entry`.
struct PythonEntry {
    Shared function;
    Shared manager;

    void operator()(const std::shared_ptr<Plugin>& plugin, const fs::path& data_dir) const;
};

/// The interpreter as one application sees it: its application object and its services.
class PythonHost : public PluginHost {
public:
    explicit PythonHost(GuiApp& app) : app_(app) {}
    ~PythonHost() override;

    static PythonHost& of(const GuiApp& app);

    /// Starts the interpreter and registers the services, unless that has been done.
    void start();

    /// The wrapper of the application object.
    py::handle root() const { return root_.get(); }
    ApiRegistry& registry() { return registry_; }

    std::optional<VersionCheck> check_version(const std::string& range, const std::string& version) override;
    bool is_identifier(const std::string& text) override;
    FunctionCheck is_function_in_file(const fs::path& file_path, const std::string& function_name) override;
    Plugin::Entry import_entry(const ModuleSpec& spec, const std::string& function_name) override;

private:
    GuiApp& app_;
    Shared root_;
    ApiRegistry registry_;
};

} // namespace brackwood::python
