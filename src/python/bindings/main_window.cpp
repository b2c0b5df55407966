/*
 * Exposes the launcher's main window, its page bar and the bar's buttons to Python as the module
 * "window". The window itself is created from C++ by make_main_window, which builds a subclass
 * with patchable operations, while the Python class is declared for the base type. The binding
 * runs in stages: page bar types first, then the window's fields, its operations, and finally the
 * plugin API registration, which works on the Python object rather than the C++ one. Most of the
 * small functions here turn references and optional values from Python into the pointers and
 * strings that the window's methods take.
 */
#include "window/main_window.hpp"

#include "core_lib/qt/progress_dialog.hpp"
#include "manager/game/game_manager.hpp"
#include "pages/accounts/account_page.hpp"
#include "pages/create_profile/create_profile_page.hpp"
#include "pages/launch/launch_page.hpp"
#include "pages/manage_profiles/manage_profile_page.hpp"
#include "pages/settings/settings_page.hpp"
#include "pages/test/test_page.hpp"
#include "python/bindings/widget_fields.hpp"
#include "python/managers.hpp"
#include "python/services.hpp"
#include "window/home_page.hpp"

#include <QStackedWidget>

namespace brackwood::python {
namespace {

using Window = LauncherMainWindow;

// The concrete window type behind every window that make_main_window returns. It adds no state of
// its own; it only lists which operations are patchable and inherits its constructors from
// Patchable.
class PatchableMainWindow final : public Patchable<Window> {
public:
    using Patchable::Patchable;

    // The number is the count of arguments the C++ method takes besides the window:
    // set_current_page has 3, for page, button and persist. retranslate_ui has 0 although its
    // Python signature accepts anything, because the count follows the C++ method. A changed
    // parameter list has to be changed here as well as in bind_operations.
    BRACKWOOD_PATCHABLE(retranslate_ui, 0)
    BRACKWOOD_PATCHABLE(set_current_page, 3)
    BRACKWOOD_PATCHABLE(bind_page_button, 2)
    BRACKWOOD_PATCHABLE(apply_page_bar_settings, 0)
    BRACKWOOD_PATCHABLE(apply_stacked_page, 0)
    BRACKWOOD_PATCHABLE(save_page_bar_position, 0)
    BRACKWOOD_PATCHABLE(ask_request, 1)
    BRACKWOOD_PATCHABLE(ask_for_path, 1)
    BRACKWOOD_PATCHABLE(show_and_print_error, 1)
    BRACKWOOD_PATCHABLE(enable_widget, 1)
    BRACKWOOD_PATCHABLE(disable_widget, 1)
    BRACKWOOD_PATCHABLE(show_error, 1)
    BRACKWOOD_PATCHABLE(show_warning, 1)
    BRACKWOOD_PATCHABLE(show_info, 1)
    BRACKWOOD_PATCHABLE(show_plain_error_text, 1)
    BRACKWOOD_PATCHABLE(plugin_add_page, 4)
    BRACKWOOD_PATCHABLE(plugin_replace_homepage, 1)
    BRACKWOOD_PATCHABLE(plugin_add_toolbar_button, 3)
    BRACKWOOD_PATCHABLE(plugin_confirm, 2)
    BRACKWOOD_PATCHABLE(plugin_prompt_text, 3)
    BRACKWOOD_PATCHABLE(plugin_select_file, 3)
    BRACKWOOD_PATCHABLE(plugin_select_directory, 2)
};

// Passes the page to the window first and adopts it afterwards. If plugin_add_page throws,
// adopt_qt_object is not reached, so a refused page is left as the plugin handed it over. The
// returned Undo is the window's own, passed through unchanged.
Window::Undo add_page(Window& window, const Name& button_id, const QString& title, QWidget& page, const QIcon& icon)
{
    auto remove = window.plugin_add_page(button_id.text, title, &page, icon);
    adopt_qt_object(page);
    return remove;
}

// Keeps the same order as add_page: the window must accept the page before it is adopted, and an
// exception from the window skips the adoption.
Window::Undo replace_homepage(Window& window, QWidget& page)
{
    auto restore = window.plugin_replace_homepage(&page);
    adopt_qt_object(page);
    return restore;
}

// Builds a new dict on each read, so a plugin that changes the dict does not change the bar. Keys
// are inserted in the order of bar.buttons(). If two buttons had the same id, the later one would
// replace the earlier one in the result.
py::dict buttons_by_id(const ToolBar& bar)
{
    py::dict buttons;
    for (auto* button : bar.buttons())
        buttons[to_python(button->button_id())] = to_python(button);
    return buttons;
}

void bind_page_bar(Module& module)
{
    // Bound ahead of ToolBar because the resulting Python type is needed below, where it becomes
    // the class constant ToolBar.PageButton.
    const auto button = module.type<PageButton>("PageButton")
                            .init("(self, button_id, parent=None)", construct<PageButton, QString, QWidget*>)
                            .field("button_id", &PageButton::button_id)
                            .field("page", &PageButton::page, &PageButton::set_page);
    module.type<ToolBar>("ToolBar")
        .constant("PageButton", button.type())
        .field("app", &owning_app)
        .field("spacer", &ToolBar::spacer)
        .field("buttons", &buttons_by_id)
        .signal("position_changed", &ToolBar::position_changed)
        .def("add_button(self, button_id, text=None, icon=None)",
             [](ToolBar& bar, const Name& id, const std::optional<QString>& text, const QIcon& icon) {
                 // The signature lets Python leave out the text or pass None. Both arrive as an
                 // empty optional, which is replaced here so that add_button receives a string in
                 // every case.
                 return bar.add_button(id.text, text.value_or(""), icon);
             })
        .def("remove_button(self, button)", [](ToolBar& bar, PageButton& removed) { bar.remove_button(&removed); })
        .def("update_all(self)", &ToolBar::update_all)
        .def("is_button_id_exist(self, button_id)", &ToolBar::is_button_id_exist)
        .def("focus_button(self, button_id)", &ToolBar::focus_button);
}

// Collects attributes from three places under one Python object: members of the window, managers
// of the app, and parts of the built-in home page. The labels, dev info boxes and home_layout are
// read through built_in_home_page, whereas home_page reads a separate member. When those two
// differ, the labels still belong to the built-in page.
void bind_fields(Class& window)
{
    window.field("app", &Window::app)
        .field("widget_manager", app_field(&App::widget_manager))
        .field("game_manager", app_field(&App::game_manager))
        .field("central", &Window::central)
        .field("toolbar", &Window::toolbar)
        .field("icon_label", part_field(&Window::built_in_home_page, &HomePage::icon_label))
        .field("dev_info_box", part_field(&Window::built_in_home_page, &HomePage::dev_info_box))
        .field("dev_info_2", part_field(&Window::built_in_home_page, &HomePage::dev_info_2))
        .field("version_label", part_field(&Window::built_in_home_page, &HomePage::version_label))
        .field("repo_url_label", part_field(&Window::built_in_home_page, &HomePage::repo_url_label))
        .field("download_dialog", &Window::download_dialog)
        .field("home_page", &Window::home_page)
        .field("home_layout", part_field(&Window::built_in_home_page, &HomePage::layout))
        .field("test_page", &Window::test_page)
        .field("launch_profile_page", &Window::launch_profile_page)
        .field("account_page", &Window::account_page)
        .field("create_profile_page", &Window::create_profile_page)
        .field("manage_profile_page", &Window::manage_profile_page)
        .field("settings_page", &Window::settings_page)
        .field("home_button", &Window::home_button)
        .field("open_test_page", &Window::open_test_page)
        .field("open_launch_profile_page", &Window::open_launch_profile_page)
        .field("open_settings_page", &Window::open_settings_page)
        .field("open_account_page", &Window::open_account_page)
        .field("open_create_profile_page", &Window::open_create_profile_page)
        .field("open_manage_profile_page", &Window::open_manage_profile_page);
}

// Each signature string gives the Python parameter names, defaults and calling rules, and the
// callable beside it must accept the same values in the same order. A bare star makes what follows
// keyword only, so persist cannot be passed by position.
void bind_operations(Class& window)
{
    // Arguments are accepted and dropped, so the method can be used as a callback for
    // notifications that carry values.
    window.def("retranslate_ui(self, *args, **kwargs)", ignoring_arguments(&Window::retranslate_ui))
        .def("set_current_page(self, page, related_button, *, persist=True)",
             [](Window& self, QWidget& page, PageButton& button, bool persist) {
                 // The window's method takes pointers. Taking references from Python and passing
                 // their addresses means that this path hands over no null page or button.
                 self.set_current_page(&page, &button, persist);
             })
        .def("bind_page_button(self, button, page)",
             [](Window& self, PageButton& button, QWidget& page) { self.bind_page_button(&button, &page); })
        .def("add_mac_os_about_menu(self)", [](Window& self) { self.add_mac_os_about_menu(); })
        .def("apply_page_bar_settings(self)", &Window::apply_page_bar_settings)
        .def("apply_stacked_page(self)", &Window::apply_stacked_page)
        .def("save_page_bar_position(self)", &Window::save_page_bar_position)
        .def("ask_request(self, context)", &Window::ask_request)
        .def("ask_for_path(self, context)", &Window::ask_for_path)
        .def("show_and_print_error(self, context)", &Window::show_and_print_error)
        .def("enable_widget(self, widget)", &Window::enable_widget)
        .def("disable_widget(self, widget)", &Window::disable_widget)
        .def("show_error(self, message)", &Window::show_error)
        .def("show_warning(self, message)", &Window::show_warning)
        .def("show_info(self, message)", &Window::show_info)
        .def("show_plain_error_text(self, data)", &Window::show_plain_error_text)
        .def("plugin_add_page(self, button_id, title, page, icon=None)", &add_page)
        .def("plugin_replace_homepage(self, page)", &replace_homepage)
        .def("plugin_add_toolbar_button(self, button_id, text=None, icon=None)",
             [](Window& self, const Name& id, const std::optional<QString>& text, const QIcon& icon) {
                 // Treats missing text in the same way as ToolBar.add_button, but goes through the
                 // window's plugin operation and hands its result back to the caller.
                 return self.plugin_add_toolbar_button(id.text, text.value_or(""), icon);
             })
        .def("plugin_confirm(self, title, message)", &Window::plugin_confirm)
        .def("plugin_prompt_text(self, title, label, text='')", &Window::plugin_prompt_text)
        .def("plugin_select_file(self, title, directory='', file_filter='')", &Window::plugin_select_file)
        .def("plugin_select_directory(self, title, directory='')", &Window::plugin_select_directory);
}

} // namespace

// Callers get the base type only, which lets the patchable subclass stay private to this
// namespace. A window constructed directly as LauncherMainWindow would lack the patchable
// operations.
std::unique_ptr<LauncherMainWindow> make_main_window(GuiApp& app)
{
    return std::make_unique<PatchableMainWindow>(app);
}

BRACKWOOD_MODULE("window")
{
    module.qt_enum<Qt::ToolBarArea>("QtCore.Qt.ToolBarArea");
    bind_page_bar(module);
    // Converted once, when the module is set up. The class object is kept in a variable because
    // the fields, the operations and the plugin registration are all added to it in turn.
    auto window = module.type<Window>("LauncherMainWindow").constant("page_bar_areas", as_dict(Window::PAGE_BAR_AREAS));
    bind_fields(window);
    bind_operations(window);
    // Takes Python handles instead of a Window reference because the work is done on the Python
    // objects. The window's own APIs are registered under the prefix "main_window" before those of
    // its page.
    window.def("register_plugin_apis(self, plugin_manager)", [](py::handle self, py::handle plugin_manager) {
        register_plugin_apis_of("main_window", self, plugin_manager);
        // Both the page and its method are looked up as Python attributes at call time, so a
        // replacement made in Python is the one that runs. An error raised by either lookup or by
        // the call leaves this function with the window's APIs already registered.
        self.attr("manage_profile_page").attr("register_plugin_apis")(plugin_manager);
    });
}

} // namespace brackwood::python
