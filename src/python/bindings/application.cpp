#include "core_lib/launcher_object.hpp"
#include "core_lib/log/capture.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/plugins/plugin_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/settings/settings_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/gui_app.hpp"
#include "python/bridge/module.hpp"
#include "python/services.hpp"

#include <QApplication>
#include <QToolButton>

namespace brackwood::python {
namespace {

py::dict available_themes(GuiApp& app)
{
    check_plugin_gui_thread();
    return as_dict(app.available_themes());
}

/// `callback` is usually a widget's own `setStyleSheet`; that widget then follows every change of theme. The answer
/// is always the empty text, as it is for the launcher's own callers, which read the sheet from its target if at all.
std::string apply_qss(GuiApp& app, const fs::path& qss_relative_path, py::handle callback)
{
    check_plugin_gui_thread();
    auto* owner = qobject_cast<QWidget*>(find_qt_object(py::getattr(callback, "__self__", callback)));
    const auto install = [&](const QString& sheet) { with_python([&] { callback(to_python(sheet)); }); };
    const Unlock unlock;
    app.install_qss(qss_relative_path, install, owner);
    return {};
}

py::dict palette_roles()
{
    py::dict roles;
    for (const auto& [key, role] : PALETTE_ROLES)
        roles[key] = Module::pyqt_attribute("QtGui.QPalette.ColorRole")(static_cast<int>(role));
    return roles;
}

py::dict theme_packages(GuiApp& app)
{
    check_plugin_gui_thread();
    py::dict packages;
    for (const auto& [id, folder] : app.theme_packages())
        packages[dump_text(id)] = to_python(folder);
    return packages;
}

/// The managers' and the main window's services, then the application's own, as at start-up.
void register_plugin_apis(py::handle self)
{
    const auto plugin_manager = self.attr("plugin_manager");
    for (const auto* owner :
         {"settings_manager", "profile_manager", "account_manager", "game_manager", "widget_manager"})
        self.attr(owner).attr("register_plugin_apis")(plugin_manager);
    if (const auto window = self.attr("main_window"); !window.is_none())
        window.attr("register_plugin_apis")(plugin_manager);
    register_plugin_apis_of("", self, plugin_manager);
}

void bind_app(Module& module)
{
    module.type<App>("App")
        .field("logger", [](const App&) { return App::logger; })
        .field("log_capture_handler", &App::log_capture_handler)
        .field("debug", &App::debug)
        .field("program_dir", &App::program_dir)
        .field("work_dir", &App::work_dir)
        .field("custom_game_dir", &App::custom_game_dir)
        .field("widget_manager", &App::widget_manager)
        .field("settings_manager", &App::settings_manager)
        .field("i18n", &App::i18n)
        .field("profile_manager", &App::profile_manager)
        .field("account_manager", &App::account_manager)
        .field("game_manager", &App::game_manager)
        .field("plugin_manager", &App::plugin_manager)
        .field("main_window", &App::main_window)
        .property("temp_dir", &App::temp_dir)
        .property("config_dir", &App::config_dir)
        .property("data_dir", &App::data_dir)
        .property("log_dir", &App::log_dir)
        .property("root_settings_dir", &App::root_settings_dir)
        .property("plugins_dir", &App::plugins_dir)
        .property("internal_plugins_dir", &App::internal_plugins_dir)
        .property("default_game_dir", &App::default_game_dir)
        .property("game_dir", &App::game_dir)
        .property("resources_dir", &App::resources_dir)
        .property("icon_path", &App::icon_path)
        .property("icon_dir", &App::icon_dir)
        .property("styles_path", &App::styles_path)
        .property("built_in_themes_dir", &App::built_in_themes_dir)
        .property("user_themes_dir", &App::user_themes_dir)
        .property("launcher_version", [](const App&) { return App::launcher_version(); })
        .def("get_main_window(self)", &App::main_window)
        .def("tr_text(self, key, /, **values)", &App::tr_text)
        .def("_paths(self)", [](const App& app) {
            return std::map<std::string, fs::path>{{"work_dir", app.work_dir()},
                                                   {"default_game_dir", app.default_game_dir()}};
        });
}

} // namespace

BRACKWOOD_MODULE("core_lib.launcher.object")
{
    module.constant("Launcher", imported("types", "new_class")("Launcher"));
    module.object().attr("Launcher").attr("__module__") = module.object().attr("__name__");
}

BRACKWOOD_MODULE("app")
{
    module.def("get_official_launcher_game_dir()", [] { return get_official_launcher_game_dir(); });
    module.constant("PALETTE_ROLES", palette_roles());
    bind_app(module);
    module.type<GuiApp, App>("GuiApp")
        .field("_system_palette", &GuiApp::system_palette)
        .field("_active_theme", &GuiApp::active_theme)
        .def("available_themes(self)", &available_themes)
        .def("apply_theme(self, theme=None)",
             [](GuiApp& app, const std::optional<std::string>& theme) {
                 check_plugin_gui_thread();
                 app.apply_theme(theme.value_or(""));
             })
        .def("apply_language(self, language)", on_gui_thread(&GuiApp::apply_language))
        .def("locate_styles_path(self, relative_path)", on_gui_thread(&GuiApp::locate_styles_path))
        .def("apply_qss(self, qss_relative_path, apply_qss_callback)", &apply_qss)
        .def("get_icon(self, path, no_color_change=False)", on_gui_thread(&GuiApp::get_icon))
        .def("get_picture(self, path, size, custom_error=None)",
             [](GuiApp& app, const fs::path& path, QSize size, const std::optional<QString>& custom_error) {
                 check_plugin_gui_thread();
                 return app.get_picture(path, size, custom_error.value_or(""));
             })
        .def("_theme_packages(self)", &theme_packages)
        .def_static("_read_theme_manifest(path)", &read_theme_manifest)
        .def_static("_read_palette(path)", &read_palette)
        .def_static("_palette_from_colors(colors)", &palette_from_colors)
        .def("load_settings(self)", on_gui_thread(&GuiApp::load_settings))
        .def("register_plugin_apis(self)", &register_plugin_apis)
        .def("reload_toolbutton_icons(self)", on_gui_thread(&GuiApp::reload_toolbutton_icons))
        .def("set_reloadable_toolbutton_icon(self, button, path, no_color_change=False)",
             [](GuiApp& app, QToolButton& button, const fs::path& path, bool no_color_change) {
                 app.set_reloadable_toolbutton_icon(&button, path, no_color_change);
             });
    module.run_source();
}

} // namespace brackwood::python
