#include "manager/accounts/account_manager.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/settings/settings_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/accounts/account_page.hpp"
#include "pages/accounts/login_dialog.hpp"
#include "pages/settings/appearance_page.hpp"
#include "pages/settings/editor_pages.hpp"
#include "pages/settings/settings_page.hpp"
#include "python/bindings/widget_fields.hpp"

#include <QComboBox>
#include <QSpinBox>
#include <QStackedWidget>

namespace brackwood::python {

BRACKWOOD_MODULE("pages.accounts")
{
    using Page = AccountPage;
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
        .def("open_sign_in_page(self)", &Page::open_sign_in_page);
}

BRACKWOOD_MODULE("pages.settings")
{
    using Page = SettingsPage;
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
        .def("retranslate_ui(self)", &Page::retranslate_ui);
}

} // namespace brackwood::python
