#include "manager/accounts/account_manager.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/settings/settings_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/accounts/account_page.hpp"
#include "pages/accounts/login_dialog.hpp"
#include "pages/create_profile/create_profile_page.hpp"
#include "pages/settings/appearance_page.hpp"
#include "pages/settings/editor_pages.hpp"
#include "pages/settings/settings_page.hpp"
#include "python/bindings/widget_fields.hpp"

#include <QComboBox>
#include <QSpinBox>
#include <QStackedWidget>

namespace brackwood::python {
namespace {

/// Creates a profile without the page's selections or its question. No loader name stands for the plain game.
auto profile_handler(const std::string& loader_name)
{
    return [loader_name](CreateProfilePage& page, const std::string& name, const std::string& version,
                         const std::optional<std::string>& build, bool switch_to_current,
                         const std::optional<fs::path>& profile_dir) {
        const NewProfile profile{.name = name, .game_dir = profile_dir, .switch_to_current = switch_to_current};
        if (loader_name.empty())
            page.creator().create_vanilla(profile, version,
                                          to_std(page.version_type_dropdown->currentData().toString()));
        else
            page.creator().create_modded(profile, {loader_name, version, build.value_or("")});
    };
}

} // namespace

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

BRACKWOOD_MODULE("pages.create_profile")
{
    using Page = CreateProfilePage;
    auto type = module.type<Page>("CreateProfilePage");
    type.field("app", &owning_app)
        .field("widget_mgr", app_field(&App::widget_manager))
        .field("game_mgr", app_field(&App::game_manager))
        .field("manifest_mgr", [](const Page&) { return &current_app().game_manager().manifest(); })
        .field("version_type_label", &Page::version_type_label)
        .field("version_type_dropdown", &Page::version_type_dropdown)
        .field("mod_loader_icon_label", &Page::mod_loader_icon_label)
        .field("mod_loader_label", &Page::mod_loader_label)
        .field("mod_loader_dropdown", &Page::mod_loader_dropdown)
        .field("mod_loader_version_label", &Page::mod_loader_version_label)
        .field("mod_loader_version_list", &Page::mod_loader_version_list)
        .field("version_list_type_label", &Page::version_list_type_label)
        .field("version_list_label", &Page::version_list_label)
        .field("version_list", &Page::version_list)
        .field("create_profile_button", &Page::create_profile_button)
        .field("refresh_button", &Page::refresh_button)
        .field("install_java_button", &Page::install_java_button)
        .field("main_layout", layout_field(&Page::version_list))
        .field("right_layout", layout_field(&Page::mod_loader_version_list))
        .field("mod_config_layout", layout_field(&Page::mod_loader_icon_label))
        .field("operate_layout", layout_field(&Page::create_profile_button))
        .def("init_all(self)", &Page::init_all)
        .def("start_load_type_list(self)", &Page::start_load_type_list)
        .def("start_load_version_list(self)", &Page::start_load_version_list)
        .def("start_load_mod_loader_list(self)", &Page::start_load_mod_loader_list)
        .def("start_load_mod_loader_version(self)", &Page::start_load_mod_loader_version)
        .def("create_install_jvm_dialog(self)", &Page::create_install_jvm_dialog)
        .def("update_mod_loader_icon(self, loader_name)", &Page::update_mod_loader_icon)
        .def("create_profile(self, profile_prefix='Minecraft')", &Page::create_profile)
        .def("handle_vanilla_profile_create(self, profile_name, version, loader_version=None, "
             "switch_to_current=False, *, profile_dir=None)",
             profile_handler(""));
    for (const std::string loader : {"fabric", "quilt", "forge", "neoforge"}) {
        const auto signature = fmt::format("handle_{}_profile_create(self, profile_name, minecraft_version, "
                                           "loader_version, switch_to_current=False, *, profile_dir=None)",
                                           loader);
        type.def(signature.c_str(), profile_handler(loader));
    }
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
