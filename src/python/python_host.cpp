#include "python/python_host.hpp"

#include "manager/plugins/plugin_manager.hpp"
#include "pages/gui_app.hpp"
#include "python/interpreter.hpp"
#include "python/services.hpp"

#include <QApplication>

namespace brackwood::python {

void call_plugin(const std::function<void()>& call)
{
    with_python([&] {
        try {
            call();
        } catch (const py::error_already_set& error) {
            throw_traced(error);
        }
    });
}

void PythonEntry::operator()(const std::shared_ptr<Plugin>& plugin, const fs::path& data_dir) const
{
    call_plugin([&] {
        const auto create_context = imported("manager.plugins", "_create_plugin_context");
        function.get()(create_context(manager.get(), to_python(plugin), to_python(data_dir)));
    });
}

PythonHost::~PythonHost()
{
    if (!root_)
        return;
    const Lock lock;
    detach_instance(root_.get());
}

PythonHost& PythonHost::of(const GuiApp& app)
{
    return static_cast<PythonHost&>(app.plugin_manager().host());
}

void PythonHost::start()
{
    if (root_)
        return;
    start_interpreter(app_.resources_dir());
    with_python([this] {
        const auto root = wrap_qt_object(*qApp);
        root.attr("__class__") = imported("app", "Launcher");
        attach_instance(root, typeid(GuiApp), unowned(&app_));
        root_ = Shared(root);
        register_services(app_, registry_);
    });
}

std::optional<VersionCheck> check_version_range(const std::string& range, const std::string& version)
{
    return with_python([&]() -> std::optional<VersionCheck> {
        try {
            const auto set = imported("packaging.specifiers", "SpecifierSet")(range);
            return VersionCheck{from_python<SpecifierSet>(set), set.contains(version)};
        } catch (const py::error_already_set& error) {
            if (error.matches(PyExc_ValueError))
                return std::nullopt;
            throw;
        }
    });
}

std::optional<VersionCheck> PythonHost::check_version(const std::string& range, const std::string& version)
{
    start();
    return check_version_range(range, version);
}

bool PythonHost::is_identifier(const std::string& text)
{
    start();
    return with_python([&] { return load_truth(dump_text(text).attr("isidentifier")()); });
}

FunctionCheck PythonHost::is_function_in_file(const fs::path& file_path, const std::string& function_name)
{
    start();
    return with_python([&] {
        const auto result =
            imported("core_lib.common.python", "is_function_in_file")(to_python(file_path), function_name);
        const auto [parsed, found] = from_python<std::pair<bool, bool>>(result);
        return FunctionCheck{parsed, found};
    });
}

Plugin::Entry PythonHost::import_entry(const ModuleSpec& spec, const std::string& function_name)
{
    start();
    PythonEntry entry;
    call_plugin([&] {
        entry.function = Shared(imported("_brackwood.entry_file", "import_entry")(to_python(spec), function_name));
        entry.manager = Shared(to_python(app_.plugin_manager()));
    });
    return entry;
}

} // namespace brackwood::python
