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
    /// The address of the object that registers it, from the application object.
    const char* owner;
    const char* name;
    /// An attribute path from the owner, or "module:function".
    const char* target;
};

constexpr Service SERVICES[] = {
    {"plugin_manager", "launcher.apis.list", "list_apis"},
    {"settings_manager", "launcher.settings.sections", "_sections"},
    {"settings_manager", "launcher.settings.get", "_values"},
    {"settings_manager", "launcher.settings.choices", "choices"},
    {"profile_manager", "launcher.profiles.list", "list_profiles"},
    {"profile_manager", "launcher.profiles.get", "get_profile"},
    {"profile_manager", "launcher.profiles.contains", "contains"},
    {"profile_manager", "launcher.profiles.current_id", "get_current_profile_id"},
    {"profile_manager", "launcher.profiles.set_current", "set_current_profile"},
    {"profile_manager", "launcher.profiles.reload", "reload"},
    {"account_manager", "launcher.accounts.list", "list_accounts"},
    {"account_manager", "launcher.accounts.contains", "contains"},
    {"account_manager", "launcher.accounts.current_id", "get_current_account_id"},
    {"account_manager", "launcher.accounts.set_current", "set_current_account"},
    {"game_manager", "launcher.game.versions.list", "manifest.list_available_profile_versions"},
    {"game_manager", "launcher.game.java.list", "java.list_runtimes"},
    {"game_manager", "launcher.game.is_profile_running", "launch.is_profile_running"},
    {"game_manager", "launcher.game.launch", "launch.launch"},
    {"game_manager", "launcher.game.launch.extra_arguments", "launch.extra_arguments"},
    {"game_manager", "launcher.process_log.output", "pages.launch:process_log_output"},
    {"game_manager", "launcher.process_log.create_widget", "pages.launch:create_process_log_widget"},
    {"widget_manager", "launcher.ui.show_info", "signal.show_info_message.emit"},
    {"widget_manager", "launcher.ui.show_warning", "signal.show_warning_message.emit"},
    {"widget_manager", "launcher.ui.show_error", "signal.show_error_message.emit"},
    {"main_window", "launcher.window.add_page_button", "plugin_add_page"},
    {"main_window", "launcher.window.add_toolbar_button", "plugin_add_toolbar_button"},
    {"main_window", "launcher.window.add_page", "plugin_add_page"},
    {"main_window", "launcher.window.replace_homepage", "plugin_replace_homepage"},
    {"main_window", "launcher.ui.confirm", "plugin_confirm"},
    {"main_window", "launcher.ui.prompt_text", "plugin_prompt_text"},
    {"main_window", "launcher.ui.select_file", "plugin_select_file"},
    {"main_window", "launcher.ui.select_directory", "plugin_select_directory"},
    {"main_window.manage_profile_page", "launcher.manage_profile_page.add_page", "add_page"},
    {"main_window.manage_profile_page", "launcher.manage_profile_page.remove_page", "remove_page"},
    {"main_window.manage_profile_page", "launcher.manage_profile_page.subscribe_profile", "subscribe_profile"},
    {"main_window.manage_profile_page", "launcher.manage_profile_page.add_action", "add_plugin_action"},
    {"", "launcher.app.set_reloadable_toolbutton_icon", "set_reloadable_toolbutton_icon"},
    {"", "launcher.app.paths", "_paths"},
    {"", "launcher.app.tr_text", "tr_text"},
};

py::object find_target(py::handle owner, std::string_view target)
{
    if (contains_text(target, ":"))
        return imported("pkgutil", "resolve_name")(target);
    return imported("operator", "attrgetter")(target)(owner);
}

py::object find_owner(GuiApp& app, std::string_view owner)
{
    const auto root = to_python(app);
    return owner.empty() ? root : imported("operator", "attrgetter")(owner)(root);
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
void route(Hook<R(P...)>& hook, const char* name, PluginManager& manager, const ApiRegistry& registry,
           void (*check)(py::handle) = nullptr)
{
    const Shared wrapper(to_python(manager));
    const auto service = from_python<std::shared_ptr<PluginHook>>(wrapper.get().attr("get_api")(name));
    const auto* get_api = &dynamic_cast<Patches&>(manager).operation("get_api");
    hook.set_target([=, &registry, original = hook.original()](P... arguments) -> R {
        if (!service->is_overridden() && !registry.has_replaced_hooks() && !get_api->is_patched())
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

void register_plugin_apis_of(std::string_view owner, py::handle self, py::handle plugin_manager)
{
    for (const auto& service : SERVICES) {
        if (service.owner == owner)
            plugin_manager.attr("register_api")(service.name, find_target(self, service.target));
    }
}

void register_services(GuiApp& app, ApiRegistry& registry)
{
    for (const auto& [owner, name, target] : SERVICES) {
        if (app.main_window() || !std::string_view(owner).starts_with("main_window"))
            registry.register_api(py::str(name), find_target(find_owner(app, owner), target));
    }

    auto& manager = app.plugin_manager();
    auto& launch = app.game_manager().launch();
    route(launch.launch_hook, "launcher.game.launch", manager, registry, check_launch_result);
    route(launch.extra_arguments_hook, "launcher.game.launch.extra_arguments", manager, registry);
    route(app.process_log_hooks().output, "launcher.process_log.output", manager, registry, check_log_lines);
    route(app.process_log_hooks().create_widget, "launcher.process_log.create_widget", manager, registry);
}

} // namespace brackwood::python
