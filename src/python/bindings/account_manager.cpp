#include "manager/accounts/account_manager.hpp"

#include "manager/accounts/credential_store.hpp"
#include "manager/app.hpp"
#include "manager/settings/settings_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "python/bindings/account_fields.hpp"
#include "python/managers.hpp"
#include "python/services.hpp"

namespace brackwood::python {
namespace {

using Manager = AccountManager;

class PatchableAccountManager final : public Patchable<Manager> {
public:
    using Patchable::Patchable;

    BRACKWOOD_PATCHABLE(get_client_id, 0)
    BRACKWOOD_PATCHABLE(load, 2)
    BRACKWOOD_PATCHABLE(reload, 0)
    BRACKWOOD_PATCHABLE(save, 2)
    BRACKWOOD_PATCHABLE(create_accounts, 1)
    BRACKWOOD_PATCHABLE(contains, 2)
    BRACKWOOD_PATCHABLE(list_accounts, 0)
    BRACKWOOD_PATCHABLE(get_account, 1)
    BRACKWOOD_PATCHABLE(get_current_account_id, 0)
    BRACKWOOD_PATCHABLE(get_current_account, 0)
    BRACKWOOD_PATCHABLE(is_current_account, 1)
    BRACKWOOD_PATCHABLE(get_launch_account, 1)
    BRACKWOOD_PATCHABLE(validate, 1)
    BRACKWOOD_PATCHABLE(validate_update, 1)
    BRACKWOOD_PATCHABLE(set_current_account, 1)
    BRACKWOOD_PATCHABLE(create_account, 1)
    BRACKWOOD_PATCHABLE(update_account, 2)
    BRACKWOOD_PATCHABLE(remove_account, 2)
    BRACKWOOD_PATCHABLE(delete_all_accounts, 0)
    BRACKWOOD_PATCHABLE(save_token, 3)
    BRACKWOOD_PATCHABLE(get_token, 2)
    BRACKWOOD_PATCHABLE(delete_token, 3)
    BRACKWOOD_PATCHABLE(get_actual_token, 3)
    BRACKWOOD_PATCHABLE(refresh_expiring_tokens, 0)
    BRACKWOOD_PATCHABLE(refresh_all_tokens, 0)
    BRACKWOOD_PATCHABLE(refresh_account_token, 1)
    BRACKWOOD_PATCHABLE(start_token_refresh_daemon, 0)
    BRACKWOOD_PATCHABLE(stop_token_refresh_daemon, 0)
    BRACKWOOD_PATCHABLE(set_token_refresh_interval, 1)
    BRACKWOOD_PATCHABLE(start_login, 0)
    BRACKWOOD_PATCHABLE(cancel_login, 0)
    BRACKWOOD_PATCHABLE(login_cleanup, 0)
    BRACKWOOD_PATCHABLE(login_succeeded, 1)
    BRACKWOOD_PATCHABLE(has_saved_head, 1)
    BRACKWOOD_PATCHABLE(get_head_pixmap, 2)
    BRACKWOOD_PATCHABLE(request_account_head, 4)
};

const std::vector<std::string> TOKEN_FIELDS{"access_token", "refresh_token"};

/// Only a list is taken as user properties; anything else, a tuple included, is loaded as a value that validation
/// names.
Json load_properties(py::handle value)
{
    return py::isinstance<py::list>(value) ? load_document(value) : Json();
}

/// The Xbox id is never validated, so a value that is no text is taken for no id.
std::optional<std::string> load_xuid(py::handle value)
{
    return py::isinstance<py::str>(value) ? std::optional(load_text(value)) : std::nullopt;
}

/// A value of the wrong type is for validation to name, not for the conversion to refuse: it is loaded as one that
/// the field's rule rejects.
template <class Request>
std::vector<Member> validated_fields()
{
    const auto text_or = [](const char* rejected) {
        return [rejected](py::handle value) { return py::isinstance<py::str>(value) ? load_text(value) : rejected; };
    };
    const auto filled = text_or("");
    const auto text = text_or("\xFF"); // No UTF-8.
    const auto expiry = [](py::handle value) { return load_expiry(value).value_or(""); };
    std::vector fields{field_loaded_by("username", &Request::username, filled),
                       field_loaded_by("access_token", &Request::access_token, filled),
                       field_loaded_by("refresh_token", &Request::refresh_token, filled),
                       field_loaded_by("account_type", &Request::account_type, filled),
                       field_loaded_by("minecraft_uuid", &Request::minecraft_uuid, text),
                       field_loaded_by("minecraft_name", &Request::minecraft_name, text),
                       field_loaded_by("avatar", &Request::avatar, text),
                       field_loaded_by("access_token_expires_at", &Request::access_token_expires_at, expiry),
                       field_loaded_by("refresh_token_expires_at", &Request::refresh_token_expires_at, expiry)};
    fields.push_back(field_loaded_by("xuid", &Request::xuid, load_xuid));
    if constexpr (requires { &Request::account_id; }) {
        fields.push_back(field_loaded_by("account_id", &Request::account_id, filled));
        fields.push_back(field_loaded_by("user_properties", &Request::user_properties, load_properties));
    }
    return fields;
}

/// None is a value here, and an invalid one; `unset` leaves the properties as they are.
Member changed_properties_field(const Shared& unset)
{
    const auto get = [unset](const void* request) {
        const auto& properties = static_cast<const UpdateAccountRequest*>(request)->user_properties;
        return properties ? to_python(*properties) : to_python(unset);
    };
    const auto set = [unset](void* request, py::handle value) {
        if (!value.is(unset.get()))
            static_cast<UpdateAccountRequest*>(request)->user_properties.emplace(load_properties(value));
    };
    return {"user_properties", get, set, true};
}

std::vector<Member> login_expiry_fields()
{
    auto fields = expiry_fields<LoginResult>();
    for (auto& field : fields) {
        field.get = [get_text = field.get](const void* login) {
            return to_python(DateTime::parse(load_text(get_text(login))));
        };
    }
    return fields;
}

void bind_results(Module& module)
{
    module.record("AccountSummary", BRACKWOOD_FIELDS(AccountSummary, display_name, id, username, minecraft_uuid,
                                                     minecraft_name, avatar, account_type));
    const auto detail = BRACKWOOD_FIELDS(AccountDetail, display_name, id, username, minecraft_uuid, minecraft_name,
                                         avatar, account_type, access_token, refresh_token, access_token_expires_at,
                                         refresh_token_expires_at, user_properties, xuid);
    module.record("AccountDetail", replacing(detail, expiry_fields<AccountDetail>()),
                  {.required = 12, .secret = TOKEN_FIELDS, .base = &typeid(AccountSummary)});
    module.record("LaunchAccount",
                  BRACKWOOD_FIELDS(LaunchAccount, account_id, player_name, minecraft_uuid, access_token, user_type,
                                   user_properties, xuid),
                  {.required = 4, .secret = TOKEN_FIELDS});
    module.record("AccountLoginStatus", BRACKWOOD_FIELDS(AccountLoginStatus, success, access_token_is_valid, error),
                  {.frozen = false});
    const auto login = BRACKWOOD_FIELDS(LoginResult, id, name, username, access_token, refresh_token,
                                        access_token_expires_at, refresh_token_expires_at, has_license, xuid);
    module.mapping(replacing(login, login_expiry_fields()));
    module.constant("ValidationResult", imported("manager.validation", "ValidationResult"));
}

void bind_requests(Module& module)
{
    const auto create = BRACKWOOD_FIELDS(CreateAccountRequest, account_id, username, access_token, refresh_token,
                                         access_token_expires_at, refresh_token_expires_at, minecraft_uuid,
                                         minecraft_name, avatar, account_type, user_properties, xuid);
    module.record("CreateAccountRequest", replacing(create, validated_fields<CreateAccountRequest>()),
                  {.required = 6, .secret = TOKEN_FIELDS});

    const auto update = BRACKWOOD_FIELDS(UpdateAccountRequest, username, access_token, refresh_token,
                                         access_token_expires_at, refresh_token_expires_at, minecraft_uuid,
                                         minecraft_name, avatar, account_type, user_properties, xuid);
    auto own_fields = validated_fields<UpdateAccountRequest>();
    own_fields.push_back(changed_properties_field(Shared(module.object().attr("_UNSET"))));
    module.record("UpdateAccountRequest", replacing(update, own_fields), {.required = 0, .secret = TOKEN_FIELDS});
}

py::object custom_client_id(py::handle self)
{
    const auto id = from_python<Manager&>(self).settings_custom_client_id();
    return id ? imported("uuid", "UUID")(*id) : py::none();
}

void bind_state(Class& manager)
{
    manager.field("app", &Manager::app)
        .field("widget_manager", [](const Manager& self) -> WidgetManager& { return self.app().widget_manager(); })
        .field("accounts", &Manager::accounts)
        .field("login_signal", &Manager::login_signal)
        .field("head_signal", &Manager::head_signal)
        .property("default_account_path", &Manager::default_account_path)
        .property("path", &Manager::path)
        .property("is_loaded", &Manager::is_loaded)
        .property("is_modified", &Manager::is_modified)
        .property("account_settings",
                  [](const Manager& self) { return self.app().settings_manager().get(AccountSettings::SECTION); })
        .property("settings_use_system_keyring", &Manager::settings_use_system_keyring)
        .property("settings_token_refresh_interval", &Manager::settings_token_refresh_interval)
        .property("settings_custom_client_id", &custom_client_id)
        .constant("TOKEN_REFRESH_MARGIN",
                  imported("datetime", "timedelta")(py::arg("minutes") = Manager::TOKEN_REFRESH_MARGIN.count()));
}

void bind_queries(Class& manager)
{
    manager.def("get_client_id(self)", &Manager::get_client_id)
        .def("contains(self, account_id, show_error=False)", &Manager::contains)
        .def("list_accounts(self)", &Manager::list_accounts)
        .def("get_account(self, account_id)", &Manager::get_account)
        .def("get_current_account_id(self)", &Manager::get_current_account_id)
        .def("get_current_account(self)", &Manager::get_current_account)
        .def("is_current_account(self, account_id)", &Manager::is_current_account)
        .def("get_launch_account(self, account_id=None)", &Manager::get_launch_account)
        .def("validate(self, request)", &Manager::validate)
        .def("validate_update(self, request)", &Manager::validate_update)
        .def_static("get_token_full_name(account_id, token_type)", &Manager::get_token_full_name)
        .def("save_token(self, account_id, token_type, token)", &Manager::save_token)
        .def("get_token(self, account_id, token_type)", &Manager::get_token)
        .def("delete_token(self, account_id, token_type, missing_ok=False)", &Manager::delete_token)
        .def("get_actual_token(self, token_type, raw_value, account_id)", &Manager::get_actual_token)
        .def("register_plugin_apis(self, plugin_manager)", plugin_apis_of("account_manager"))
        .def("has_saved_head(self, existing_avatar)", [](Manager& self, py::handle avatar) {
            return py::isinstance<py::str>(avatar) && self.has_saved_head(load_text(avatar));
        });
}

/// A plugin may pass None for an id, which names no account.
bool refuse_absent_id(Manager& self)
{
    self.report_error("Account ID None does not exist.", "not_found");
    return false;
}

void bind_gui_thread_operations(Class& manager)
{
    using Id = std::optional<std::string>;
    const auto def = [&](const char* signature, auto operation) { manager.def(signature, on_gui_thread(operation)); };
    def("load(self, path=None, return_value=False)", &Manager::load);
    def("reload(self)", &Manager::reload);
    def("save(self, path=None, create_backup=True)", &Manager::save);
    def("create_accounts(self, path=None)", &Manager::create_accounts);
    def("set_current_account(self, account_id)", &Manager::set_current_account);
    def("create_account(self, request)", &Manager::create_account);
    def("update_account(self, account_id, changes)",
        [](Manager& self, const Id& account_id, const UpdateAccountRequest& changes) {
            return account_id ? self.update_account(*account_id, changes) : refuse_absent_id(self);
        });
    def("remove_account(self, account_id, recreate=False)", [](Manager& self, const Id& account_id, bool recreate) {
        return account_id ? self.remove_account(*account_id, recreate) : refuse_absent_id(self);
    });
    def("delete_all_accounts(self)", &Manager::delete_all_accounts);
    def("refresh_expiring_tokens(self)", &Manager::refresh_expiring_tokens);
    def("refresh_all_tokens(self)", &Manager::refresh_all_tokens);
    def("refresh_account_token(self, account_id)", &Manager::refresh_account_token);
    def("start_token_refresh_daemon(self)", &Manager::start_token_refresh_daemon);
    def("stop_token_refresh_daemon(self)", &Manager::stop_token_refresh_daemon);
    def("set_token_refresh_interval(self, seconds)", &Manager::set_token_refresh_interval);
    def("start_login(self)", &Manager::start_login);
    def("cancel_login(self)", &Manager::cancel_login);
    def("login_cleanup(self)", &Manager::login_cleanup);
    def("login_succeeded(self, account)", &Manager::login_succeeded);
    def("get_head_pixmap(self, existing_avatar, size=QSize(32, 32))", &Manager::get_head_pixmap);
    def("request_account_head(self, account_id, username, size=32, force=False)", &Manager::request_account_head);
}

void bind_signals(Module& module, Class& manager)
{
    manager.signal("account_load", &Manager::account_load)
        .signal("accounts_changed", &Manager::accounts_changed)
        .signal("account_created", &Manager::account_created)
        .signal("account_updated", &Manager::account_updated)
        .signal("account_removed", &Manager::account_removed)
        .signal("current_account_changed", &Manager::current_account_changed)
        .signal("error_occurred", &Manager::error_occurred)
        .signal("token_refreshed", &Manager::token_refreshed)
        .signal("token_refresh_failed", &Manager::token_refresh_failed)
        .signal("token_refresh_started", &Manager::token_refresh_started)
        .signal("token_refresh_queue_finished", &Manager::token_refresh_queue_finished)
        .signal("check_login_status_requested", &Manager::check_login_status_requested)
        .signal("login_status_check_started", &Manager::login_status_check_started)
        .signal("login_status_checked", &Manager::login_status_checked);
    module.type<LoginSignal>("LoginSignal")
        .signal("device_code_ready", &LoginSignal::device_code_ready)
        .signal("login_succeeded", &LoginSignal::login_succeeded)
        .signal("login_failed", &LoginSignal::login_failed)
        .signal("finished", &LoginSignal::finished)
        .signal("progress_changed", &LoginSignal::progress_changed);
    module.type<HeadSignal>("HeadSignal").signal("updated", &HeadSignal::updated).signal("failed", &HeadSignal::failed);
}

} // namespace

std::shared_ptr<AccountManager> make_account_manager(App& app)
{
    return std::make_shared<PatchableAccountManager>(app);
}

BRACKWOOD_MODULE("manager.accounts")
{
    module.run_source();
    module.constant("DEFAULT_ACCOUNT_RELATIVE_PATH", fs::path(DEFAULT_ACCOUNT_RELATIVE_PATH));
    module.constant("SERVICE_NAME", credential_service_name());
    bind_results(module);
    bind_requests(module);

    Class manager = module.type<Manager>("AccountManager");
    bind_state(manager);
    bind_queries(manager);
    bind_gui_thread_operations(manager);
    bind_signals(module, manager);
}

} // namespace brackwood::python
