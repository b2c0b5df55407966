#include "core_lib/game/account.hpp"

#include "core_lib/common/data_url.hpp"
#include "python/bindings/account_fields.hpp"

namespace brackwood::python {
namespace {

namespace document = account_document;

using Avatar = std::variant<std::string, Bytes>;

/// Null for a value that has no JSON form, which a check must judge and not refuse.
Json* document_to_check(py::handle value)
{
    try {
        return &from_python<Json&>(value);
    } catch (const py::type_error&) {
        return nullptr;
    }
}

bool check_account(py::handle account, const std::optional<std::string>& account_id, bool fix_wrong)
{
    Json* record = document_to_check(account);
    return record && document::check_account(*record, account_id, fix_wrong);
}

bool is_account_valid(py::handle account_data, bool fix_wrong)
{
    Json* record = document_to_check(account_data);
    return record && document::is_account_valid(*record, fix_wrong);
}

bool is_accounts_valid(py::handle accounts, bool fix_wrong, bool ignore_invalid_account)
{
    Json* checked = document_to_check(accounts);
    return checked && document::is_accounts_valid(*checked, fix_wrong, ignore_invalid_account);
}

bool is_valid_account_avatar(py::handle avatar, const std::optional<std::vector<std::string>>& support_type)
{
    const auto types = support_type.value_or(document::SUPPORT_DATA_URL_IMAGE_TYPE);
    if (py::isinstance<py::bytes>(avatar))
        return py::len(avatar) > 0 && document::is_valid_account_avatar(bytes_to_data_url(load_bytes(avatar)), types);
    return py::isinstance<py::str>(avatar) && document::is_valid_account_avatar(load_text(avatar), types);
}

void save_account_avatar(Json& accounts, const std::string& account_id, const Avatar& avatar_raw)
{
    if (const auto* image = std::get_if<Bytes>(&avatar_raw))
        document::save_account_avatar_bytes(accounts, account_id, image->data);
    else
        document::save_account_avatar(accounts, account_id, std::get<std::string>(avatar_raw));
}

/// The record is stored as the plugin's own object, also in the place of one that it replaces.
std::pair<py::object, std::string> add_account(py::handle accounts, py::handle account, bool overwrite)
{
    Json checked = load_document(accounts);
    auto id = document::add_account(checked, load_document(account), overwrite);
    accounts[py::str("accounts")][dump_text(id)] = account;
    return {py::reinterpret_borrow<py::object>(accounts), std::move(id)};
}

std::pair<Json*, std::string> create_account(const Account& account, py::handle accounts)
{
    const py::object target = accounts.is_none() ? to_python(document::get_account_sample()) : to_python(accounts);
    const auto [record, id] = document::create_account(account, from_python<Json&>(target));
    return {&record, id};
}

std::pair<Json*, std::string> update_account(Json& accounts, const std::string& account_id, Json& account_data,
                                             bool fix_wrong)
{
    document::update_account(accounts, account_id, account_data, fix_wrong);
    return {&accounts, account_id};
}

void bind_record(Module& module)
{
    const auto fields =
        BRACKWOOD_FIELDS(Account, account_id, username, access_token, refresh_token, access_token_expires_at,
                         refresh_token_expires_at, minecraft_uuid, minecraft_name, avatar, type, user_properties, xuid);
    module.record("Account", replacing(fields, expiry_fields<Account>()),
                  {.required = 6, .frozen = false, .secret = {"access_token", "refresh_token"}});
    module.def("create_account_data_from_object(account)", &document::create_account_data_from_object);
    module.def("convert_account_data_to_object(accounts, account_id)", &document::convert_account_data_to_object);
    module.def("_datetime_string(value, field_name)", &datetime_string);
}

void bind_checks(Module& module)
{
    module.constant("SUPPORT_DATA_URL_IMAGE_TYPE", document::SUPPORT_DATA_URL_IMAGE_TYPE);
    module.def("is_valid_account_avatar(avatar, support_type=None)", &is_valid_account_avatar);
    module.def("_check_account(account, account_id=None, fix_wrong=False)", &check_account);
    module.def("is_account_valid(account_data, fix_wrong=False)", &is_account_valid);
    module.def("is_accounts_valid(accounts, fix_wrong=False, ignore_invalid_account=False)", &is_accounts_valid);
}

void bind_edits(Module& module)
{
    module.def("get_account_sample()", &document::get_account_sample);
    module.def("list_accounts(accounts)", &document::list_accounts);
    module.def("is_account_exists(accounts, account_id)", &document::is_account_exists);
    module.def("get_account(accounts, account_id)",
               [](const Json& accounts, const std::string& id) { return &document::get_account(accounts, id); });
    module.def("get_current_account_id(accounts)", &document::get_current_account_id);
    module.def("get_current_account(accounts)", &document::get_current_account);
    module.def("set_current_account_id(accounts, account_id)", &document::set_current_account_id);
    module.def("add_account(accounts, account, overwrite=False)", &add_account);
    module.def("create_account(account, accounts=None)", &create_account);
    module.def("update_account(accounts, account_id, account_data, fix_wrong=False)", &update_account);
    module.def("remove_account(accounts, account_id)", &document::remove_account);
    module.def("get_account_avatar(accounts, account_id)", &document::get_account_avatar);
    module.def("save_account_avatar(accounts, account_id, avatar_raw)", &save_account_avatar);
}

void bind_files(Module& module)
{
    module.options(BRACKWOOD_FIELDS(document::SaveOptions, account_file_bak_filepath, overwrite, create_backup));
    module.def("read_account_file(account_filepath)", &document::read_account_file);
    module.def("create_or_save_account_file(accounts, account_filepath, account_file_bak_filepath=None, "
               "overwrite=True, create_backup=True)",
               &document::create_or_save_account_file);
}

constexpr std::pair<const char*, const char*> ALIASES[]{
    {"get_accounts_sample", "get_account_sample"}, {"get_active_account_id", "get_current_account_id"},
    {"get_active_account", "get_current_account"}, {"set_active_account_id", "set_current_account_id"},
    {"read_accounts_file", "read_account_file"},   {"create_or_save_accounts_file", "create_or_save_account_file"},
};

} // namespace

BRACKWOOD_MODULE("core_lib.game.account")
{
    module.add_logger();
    bind_record(module);
    bind_checks(module);
    bind_edits(module);
    bind_files(module);
    for (const auto& [alias, name] : ALIASES)
        module.object().attr(alias) = module.object().attr(name);
}

} // namespace brackwood::python
