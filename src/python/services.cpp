#include "python/services.hpp"

#include "manager/game/game_manager.hpp"
#include "manager/plugins/plugin_manager.hpp"
#include "pages/gui_app.hpp"
#include "pages/launch/process_log_window.hpp"
#include "python/api_registry.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {
namespace {

struct Service {
    const char* name;
    /// An attribute path from the application object, or "module:function".
    const char* target;
};

constexpr Service SERVICES[] = {
    {"launcher.apis.list", "plugin_manager.list_apis"},
    {"launcher.settings.sections", "settings_manager._sections"},
    {"launcher.settings.get", "settings_manager._values"},
    {"launcher.settings.choices", "settings_manager.choices"},
    {"launcher.profiles.list", "profile_manager.list_profiles"},
    {"launcher.profiles.get", "profile_manager.get_profile"},
    {"launcher.profiles.contains", "profile_manager.contains"},
    {"launcher.profiles.current_id", "profile_manager.get_current_profile_id"},
    {"launcher.profiles.set_current", "profile_manager.set_current_profile"},
    {"launcher.profiles.reload", "profile_manager.reload"},
    {"launcher.game.versions.list", "game_manager.manifest.list_available_profile_versions"},
    {"launcher.game.java.list", "game_manager.java.list_runtimes"},
    {"launcher.game.is_profile_running", "game_manager.launch.is_profile_running"},
    {"launcher.game.launch", "game_manager.launch.launch"},
    {"launcher.game.launch.extra_arguments", "game_manager.launch.extra_arguments"},
    {"launcher.process_log.output", "pages.launch:process_log_output"},
    {"launcher.process_log.create_widget", "pages.launch:create_process_log_widget"},
    {"launcher.ui.show_info", "widget_manager.signal.show_info_message.emit"},
    {"launcher.ui.show_warning", "widget_manager.signal.show_warning_message.emit"},
    {"launcher.ui.show_error", "widget_manager.signal.show_error_message.emit"},
    {"launcher.window.add_page_button", "main_window.plugin_add_page"},
    {"launcher.window.add_toolbar_button", "main_window.plugin_add_toolbar_button"},
    {"launcher.window.add_page", "main_window.plugin_add_page"},
    {"launcher.window.replace_homepage", "main_window.plugin_replace_homepage"},
    {"launcher.ui.confirm", "main_window.plugin_confirm"},
    {"launcher.ui.prompt_text", "main_window.plugin_prompt_text"},
    {"launcher.ui.select_file", "main_window.plugin_select_file"},
    {"launcher.ui.select_directory", "main_window.plugin_select_directory"},
    {"launcher.manage_profile_page.add_page", "main_window.manage_profile_page.add_page"},
    {"launcher.manage_profile_page.remove_page", "main_window.manage_profile_page.remove_page"},
    {"launcher.manage_profile_page.subscribe_profile", "main_window.manage_profile_page.subscribe_profile"},
    {"launcher.manage_profile_page.add_action", "main_window.manage_profile_page.add_plugin_action"},
    {"launcher.app.set_reloadable_toolbutton_icon", "set_reloadable_toolbutton_icon"},
    {"launcher.app.paths", "_paths"},
    {"launcher.app.tr_text", "tr_text"},
};

py::object find_target(GuiApp& app, std::string_view target)
{
    if (contains_text(target, ":"))
        return imported("pkgutil", "resolve_name")(target);
    return imported("operator", "attrgetter")(target)(to_python(app));
}

void check_launch_result(py::handle result)
{
    if (!py::isinstance(result, binding_of(typeid(LaunchResult)).type))
        throw TypeError("Launch hook must return a LaunchResult.");
}

void check_log_lines(py::handle result)
{
    const auto is_line = [](py::handle line) {
        const auto is_text = [&](int index) { return py::isinstance<py::str>(line[py::int_(index)]); };
        return py::isinstance<py::tuple>(line) && py::len(line) == 2 && is_text(0) && is_text(1);
    };
    if (!py::isinstance<py::list>(result) || !std::all_of(result.begin(), result.end(), is_line))
        throw TypeError("Process log output hook must return a list of (type, message) tuples.");
}

/// Has the launcher's own calls of `hook` go through the registry whenever a plugin has a hand in the service.
/// Until then they do not even take the interpreter lock.
template <class R, class... P>
void route(Hook<R(P...)>& hook, const char* name, PluginManager& manager, void (*check)(py::handle) = nullptr)
{
    const Shared wrapper(to_python(manager));
    const auto service = from_python<std::shared_ptr<PluginHook>>(wrapper.get().attr("get_api")(name));
    const auto* get_api = &dynamic_cast<Patches&>(manager).operation("get_api");
    hook.set_target([=, original = hook.original()](P... arguments) -> R {
        if (!service->is_overridden() && !get_api->is_patched())
            return original(arguments...);
        const auto call = [&](const py::tuple& values) {
            auto result = wrapper.get().attr("get_api")(name)(*values);
            if (check)
                check(result);
            return result;
        };
        return call_python<R, P...>(call, arguments...);
    });
}

} // namespace

void register_services(GuiApp& app, ApiRegistry& registry)
{
    for (const auto& [name, target] : SERVICES) {
        if (app.main_window() || !std::string_view(target).starts_with("main_window."))
            registry.register_api(py::str(name), find_target(app, target));
    }
    find_target(app, "account_manager.register_plugin_apis")(find_target(app, "plugin_manager"));

    auto& manager = app.plugin_manager();
    auto& launch = app.game_manager().launch();
    route(launch.launch_hook, "launcher.game.launch", manager, check_launch_result);
    route(launch.extra_arguments_hook, "launcher.game.launch.extra_arguments", manager);
    route(app.process_log_hooks().output, "launcher.process_log.output", manager, check_log_lines);
    route(app.process_log_hooks().create_widget, "launcher.process_log.create_widget", manager);
}

} // namespace brackwood::python
