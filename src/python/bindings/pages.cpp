/*
 * Exposes the account page, its rows and login dialog, and the settings page with its building
 * blocks to Python. Rows, dialogs, settings items and sub-pages can be constructed from Python,
 * whereas the account and settings pages are bound without a constructor. Where a constructed
 * widget needs the app, it receives the current one, even if the Python signature has an app
 * parameter. Attributes of nested sub-pages are offered directly on the settings page, and
 * "pages.account" repeats the names of "pages.accounts".
 */
#include "manager/accounts/account_manager.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/settings/settings_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/accounts/account_page.hpp"
#include "pages/accounts/account_widget.hpp"
#include "pages/accounts/login_dialog.hpp"
#include "pages/settings/appearance_page.hpp"
#include "pages/settings/editor_pages.hpp"
#include "pages/settings/settings_page.hpp"
#include "python/bindings/widget_fields.hpp"
#include "python/bridge/function.hpp"
#include "python/bridge/instances.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

namespace brackwood::python {

namespace {

// Binds one row of the account list, including its constructor with four optional callbacks. The
// same four callbacks can be read back as attributes through the small getter factory defined
// first.
void bind_account_row(Module& module)
{
    using Row = AccountWidget;
    // Turns a pointer to one of the Actions members into a getter for that callback. The inner
    // function returns by value, so Python is given a copy of the std::function and cannot replace
    // the row's callback through it.
    const auto action = [](std::function<void()> Row::Actions::*callback) {
        return [callback](const Row& row) { return row.actions().*callback; };
    };
    module.type<Row>("AccountWidget")
        .init("(self, app, account_id, account_name, account_head, login_status, parent=None, "
              "delete_account_callback=None, check_account_callback=None, refresh_token_callback=None, "
              "switch_account_callback=None)",
              [](const GuiApp&, const QString& id, const QString& name, const QPixmap& head, const QString& status,
                 QWidget* parent, std::function<void()> delete_account, std::function<void()> check_account,
                 std::function<void()> refresh_token, std::function<void()> switch_account) {
                  // The Python signature orders the callbacks delete, check, refresh, switch,
                  // whereas the Actions members are initialised switch, check, refresh, delete.
                  // Designated initialisers must follow the declaration order of the struct, and
                  // naming them keeps two callbacks of the same type from being swapped silently.
                  // The app argument is accepted for the signature's sake and otherwise unused.
                  return new Row(current_app(), id, name, head, status,
                                 {.switch_account = std::move(switch_account),
                                  .check_account = std::move(check_account),
                                  .refresh_token = std::move(refresh_token),
                                  .delete_account = std::move(delete_account)},
                                 parent);
              })
        .field("app", &owning_app)
        .field("account_id", &Row::account_id)
        .field("layout", [](const Row& row) { return row.layout(); })
        .field("head_icon_label", &Row::head_icon_label)
        .field("account_name", &Row::account_name)
        .field("status_label", &Row::status_label)
        .field("delete_account_callback", action(&Row::Actions::delete_account))
        .field("check_account_callback", action(&Row::Actions::check_account))
        .field("refresh_token_callback", action(&Row::Actions::refresh_token))
        .field("switch_account_callback", action(&Row::Actions::switch_account))
        .def("show_right_click_menu(self, position)", &Row::show_right_click_menu);
    wrap_when_announced<Row>();
}

// Binds the login dialog with its widgets. center_layout and button_layout are derived from a
// widget, code_edit and copy_code_button, instead of from layout members, so moving either widget
// within the dialog can change what Python reads.
void bind_login_dialog(Module& module)
{
    using Dialog = LoginDialog;
    module.type<Dialog>("LoginDialog")
        .init("(self, app, parent=None, code='', error_message='')",
              [](const GuiApp&, QWidget* parent, const QString& code, const QString& error_message) {
                  // The first parameter is left unnamed because the dialog is tied to the current
                  // app. Python callers must still pass an app, as the signature gives it no
                  // default.
                  return new Dialog(current_app(), parent, code, error_message);
              })
        .field("app", &owning_app)
        .field("title_label", &Dialog::title_label)
        .field("help_label", &Dialog::help_label)
        .field("progress_label", &Dialog::progress_label)
        .field("code_edit", &Dialog::code_edit)
        .field("error_label", &Dialog::error_label)
        .field("copy_code_button", &Dialog::copy_code_button)
        .field("open_browser_button", &Dialog::open_browser_button)
        .field("layout", [](const Dialog& dialog) { return dialog.layout(); })
        .field("center_layout", layout_field(&Dialog::code_edit))
        .field("button_layout", layout_field(&Dialog::copy_code_button))
        .property("code", &Dialog::code)
        .def("set_code(self, code)",
             [](Dialog& dialog, const std::optional<QString>& code) { dialog.set_code(code.value_or(QString())); })
        .def("set_progress(self, value, message, busy=False)", &Dialog::set_progress)
        .def("set_error_message(self, message)",
             [](Dialog& dialog, const std::optional<QString>& message) {
                 // None is allowed from Python and becomes a null QString, which Qt also reports
                 // as empty. set_code above treats None in the same way.
                 dialog.set_error_message(message.value_or(QString()));
             })
        .def("copy_code(self)", &Dialog::copy_code);
}

// Binds the two blocks from which settings pages are put together. An item needs only texts and a
// parent, while a sub-page also needs the current app and may take a callback for its back button.
void bind_settings_blocks(Module& module)
{
    module.type<SettingsItem>("SettingsItem")
        .init("(self, title, description='', parent=None)", construct<SettingsItem, QString, QString, QWidget*>);
    using SubPage = SettingsSubPage;
    module.type<SubPage>("SettingsSubPage")
        .init("(self, title, back_callback, expand_content=False)",
              [](const QString& title, std::function<void()> back_callback, bool expand_content) {
                  auto* page = new SubPage(current_app(), title, expand_content);
                  // Without a callback no connection is made, so an empty std::function is never
                  // called. The page serves as both sender and context object, which ties the
                  // connection, and the callback stored in it, to the page's lifetime. The
                  // callback is moved into the connection and run through guarded instead of being
                  // called directly.
                  if (back_callback)
                      QObject::connect(page, &SubPage::back_requested, page,
                                       [back = std::move(back_callback)] { guarded(back); });
                  return page;
              })
        .field("content_layout", &SubPage::content_layout)
        .def("add_section_title(self, title)", &SubPage::add_section_title);
}

/// A table of labels as the dict of each value's English label, in the table's order.
py::dict labels_of(std::span<const ChoiceLabel> labels)
{
    // Each value is passed with its length, so it need not end in a null character, whereas the
    // label is converted whole. If a value occurred twice, the later label would replace the
    // earlier one and the dict would be shorter than the table.
    py::dict table;
    for (const auto& [value, label] : labels)
        table[py::str(value.data(), value.size())] = py::str(label);
    return table;
}

} // namespace

BRACKWOOD_MODULE("pages.accounts")
{
    // The row and the dialog come before the page because the page hands both out, through
    // _find_account_widget and login_dialog, and their Python classes should exist by then.
    bind_account_row(module);
    bind_login_dialog(module);
    using Page = AccountPage;
    // The page's layouts are found through a widget, as in the login dialog. avatar_size belongs
    // to the class, so its getter ignores the instance. related_button is offered as a field for
    // reading, with set_related_button as the method for changing it.
    module.type<Page>("AccountPage")
        .field("app", &owning_app)
        .field("account_manager", app_field(&App::account_manager))
        .field("main_layout", layout_field(&Page::account_list))
        .field("right_layout", layout_field(&Page::add_account_button))
        .field("avatar_size", [](const Page&) { return Page::avatar_size; })
        .field("login_dialog", &Page::login_dialog)
        .field("account_list", &Page::account_list)
        .field("add_account_button", &Page::add_account_button)
        .field("refresh_button", &Page::refresh_button)
        .field("reload_button", &Page::reload_button)
        .field("delete_all_button", &Page::delete_all_button)
        .field("refresh_avatar_cache_button", &Page::refresh_avatar_cache_button)
        .field("related_button", &Page::related_button)
        .signal("account_authenticated", &Page::account_authenticated)
        .def("set_related_button(self, button)", &Page::set_related_button)
        .def("refresh_accounts(self)", &Page::refresh_accounts)
        .def("reload_accounts(self)", &Page::reload_accounts)
        .def("refresh_accounts_head(self)", &Page::refresh_accounts_head)
        .def("start_login_page(self)", &Page::start_login_page)
        .def("open_sign_in_page(self)", &Page::open_sign_in_page)
        .def("_find_account_widget(self, account_id)", &Page::find_account_widget);
}

// Fetches the finished classes instead of binding them a second time, so both module names lead to
// the same class objects.
BRACKWOOD_MODULE("pages.account")
{
    for (const auto* name : {"AccountPage", "AccountWidget", "LoginDialog"})
        module.constant(name, imported("pages.accounts", name));
}

BRACKWOOD_MODULE("pages.settings")
{
    bind_settings_blocks(module);
    // The label tables are converted once, during module setup. They carry the English labels, so
    // a change of language does not alter these dicts.
    module.constant("LANGUAGE_LABELS", labels_of(LANGUAGE_LABELS));
    module.constant("POSITION_LABELS", labels_of(POSITION_LABELS));
    module.constant("CREDENTIALS_SAVE_METHODS", labels_of(CREDENTIALS_SAVE_METHODS));
    module.constant("COMPATIBILITY_MODE_LABELS", labels_of(COMPATIBILITY_MODE_LABELS));
    module.constant("LAUNCH_ACTION_LABELS", labels_of(LAUNCH_ACTION_LABELS));
    using Page = SettingsPage;
    // Flattens the settings page: a plugin reads language_combo or theme_combo from the page,
    // although the widgets live in the general and appearance sub-pages. Moving a control to
    // another sub-page means changing the first argument of its part_field, while the Python name
    // can stay. The about and log pages are offered only as whole pages.
    module.type<Page>("SettingsPage")
        .field("app", &Page::app)
        .field("settings", app_field(&App::settings_manager))
        .field("account_mgr", app_field(&App::account_manager))
        .field("stack", &Page::stack)
        .field("main_page", &Page::main_page)
        .field("general_page", &Page::general_page)
        .field("game_page", &Page::game_page)
        .field("appearance_page", &Page::appearance_page)
        .field("account_page", &Page::account_page)
        .field("about_page", &Page::about_page)
        .field("log_page", &Page::log_page)
        .field("language_combo", part_field(&Page::general_page, &GeneralSubPage::language_combo))
        .field("reset_to_last_used_page", part_field(&Page::general_page, &GeneralSubPage::reset_to_last_used_page))
        .field("pagebar_position_combo", part_field(&Page::general_page, &GeneralSubPage::pagebar_position_combo))
        .field("compatibility_mode_combo", part_field(&Page::general_page, &GeneralSubPage::compatibility_mode_combo))
        .field("verify_hash_on_download", part_field(&Page::game_page, &GameSubPage::verify_hash_on_download))
        .field("verify_hash_on_launch", part_field(&Page::game_page, &GameSubPage::verify_hash_on_launch))
        .field("open_log_view_when_launch", part_field(&Page::game_page, &GameSubPage::open_log_view_when_launch))
        .field("action_after_launch", part_field(&Page::game_page, &GameSubPage::action_after_launch))
        .field("enable_token_updater_checkbox",
               part_field(&Page::account_page, &AccountSubPage::enable_token_updater_checkbox))
        .field("token_refresh_interval", part_field(&Page::account_page, &AccountSubPage::token_refresh_interval))
        .field("credentials_save_method", part_field(&Page::account_page, &AccountSubPage::credentials_save_method))
        .field("client_id_edit", part_field(&Page::account_page, &AccountSubPage::client_id_edit))
        .field("theme_combo", part_field(&Page::appearance_page, &AppearanceSubPage::theme_combo))
        .field("background_preview", part_field(&Page::appearance_page, &AppearanceSubPage::background_preview))
        .field("launch_background", part_field(&Page::appearance_page, &AppearanceSubPage::launch_background))
        .def("save_pending_settings(self, show_error=True)", &Page::save_pending_settings)
        .def("retranslate_ui(self, *args, **kwargs)", ignoring_arguments(&Page::retranslate_ui));
}

} // namespace brackwood::python
