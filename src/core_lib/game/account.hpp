#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/text.hpp"
#include "core_lib/common/timestamp.hpp"

#include <functional>
#include <tuple>

namespace brackwood {

struct SkippedBackup;

/// One record of the accounts document. A token may be the placeholder `SYSTEM_KEYRING_KEYWORD`.
struct Account {
    std::string account_id;
    std::string username;
    std::string access_token;
    std::string refresh_token;
    std::string access_token_expires_at; ///< Kept as written; see `expiry_text`.
    std::string refresh_token_expires_at;
    std::string minecraft_uuid;
    std::string minecraft_name;
    std::string avatar; ///< Empty, or an image data URL.
    std::string type = "msa";
    Json user_properties = Json::array();
    std::optional<std::string> xuid;

    bool operator==(const Account&) const = default;
};

/// A time as the document holds it: "2024-05-01T10:00:00Z", with six digits of fraction only when there is one.
std::string expiry_text(Timestamp time);

/// Where a record keeps a field of `Account`: under `key`, in the record itself or in its "minecraftProfile".
template <class Value>
struct AccountRecordField {
    Value Account::*member;
    const char* key;
    bool in_profile = false;
};

/// Every field of `Account`, in the order in which a record holds them. The conversions both ways follow it, and so
/// does an edit of one field of a stored record.
inline constexpr std::tuple ACCOUNT_RECORD_FIELDS{
    AccountRecordField<std::string>{&Account::access_token, "accessToken"},
    AccountRecordField<std::string>{&Account::access_token_expires_at, "accessTokenExpiresAt"},
    AccountRecordField<std::string>{&Account::refresh_token, "refreshToken"},
    AccountRecordField<std::string>{&Account::refresh_token_expires_at, "refreshTokenExpiresAt"},
    AccountRecordField<std::string>{&Account::avatar, "avatar"},
    AccountRecordField<std::string>{&Account::account_id, "accountID"},
    AccountRecordField<std::string>{&Account::minecraft_uuid, "uuid", true},
    AccountRecordField<std::string>{&Account::minecraft_name, "name", true},
    AccountRecordField<std::string>{&Account::type, "type"},
    AccountRecordField<Json>{&Account::user_properties, "userProperties"},
    AccountRecordField<std::string>{&Account::username, "username"},
    AccountRecordField<std::optional<std::string>>{&Account::xuid, "xuid"},
};

/// Calls `visit` with each entry of a table such as `ACCOUNT_RECORD_FIELDS`, in its order.
template <class Table, class Visit>
void for_each_field(const Table& table, const Visit& visit)
{
    std::apply([&](const auto&... field) { (visit(field), ...); }, table);
}

} // namespace brackwood

/// The accounts document: {"accounts": {id: record, ...}, "activeAccountId": id or null}. Members that are not known
/// here, and the order of all members, are kept. An unknown id throws `AccountKeyNotFoundException`.
namespace brackwood::account_document {

extern const std::vector<std::string> SUPPORT_DATA_URL_IMAGE_TYPE;

/// The longest avatar that a record may hold. A head is a few kilobytes, and even a square picture of a thousand pixels
/// a side stays below it; every start reads every avatar, and shows it.
inline constexpr std::size_t MAX_AVATAR_LENGTH = std::size_t{1} << 20U;

Json get_account_sample();

Json create_account_data_from_object(const Account& account);
Account convert_account_data_to_object(const Json& accounts, const std::string& account_id);

/// The empty text, or a Base64 data URL of one of the types of at most `MAX_AVATAR_LENGTH`. What it decodes to is not
/// looked at.
bool is_valid_account_avatar(std::string_view avatar,
                             const std::vector<std::string>& support_type = SUPPORT_DATA_URL_IMAGE_TYPE);

/// With `account_id`, the record must carry that id too.
bool check_account(Json& account, const std::optional<std::string>& account_id, bool fix_wrong = false);
bool is_account_valid(const Json& account_data);
/// `fix_wrong` supplies a missing "userProperties" or "avatar".
bool is_account_valid(Json& account_data, bool fix_wrong);

bool is_accounts_valid(const Json& accounts);
/// `ignore_invalid_account` drops the records that fail. Either switch mends a current id that names no record.
bool is_accounts_valid(Json& accounts, bool fix_wrong, bool ignore_invalid_account = false);

/// The records by id; empty for a document without them.
const Json& list_accounts(const Json& accounts);
bool is_account_exists(const Json& accounts, const std::string& account_id);
const Json& get_account(const Json& accounts, const std::string& account_id);
Json& get_account(Json& accounts, const std::string& account_id);

std::optional<std::string> get_current_account_id(const Json& accounts);
/// Null when no account is current.
const Json* get_current_account(const Json& accounts);
void set_current_account_id(Json& accounts, const std::optional<std::string>& account_id);

/// Sets one field of a stored record, and leaves the rest of it as it is.
template <class Value>
void set_record_field(Json& record, Value Account::*member, const Value& value);

/// Answers the record's id. Throws `AccountException` for an invalid record, or an id that is taken.
std::string add_account(Json& accounts, const Json& account, bool overwrite = false);
/// Answers the stored record and its id.
std::pair<Json&, std::string> create_account(const Account& account, Json& accounts);
/// With `fix_wrong`, the repairs are made in `account_data` too.
void update_account(Json& accounts, const std::string& account_id, Json& account_data, bool fix_wrong = false);
/// When it was the current account, the first remaining one becomes current.
void remove_account(Json& accounts, const std::string& account_id);

const Json& get_account_avatar(const Json& accounts, const std::string& account_id);
/// The empty text clears the avatar. Both throw `AccountSaveException` for what is no avatar.
void save_account_avatar(Json& accounts, const std::string& account_id, const std::string& avatar);
void save_account_avatar_bytes(Json& accounts, const std::string& account_id, std::string_view image);

/// Throws `AccountLoadException` unless the file holds a valid document. An avatar longer than any real head is
/// dropped, as a file that an earlier launcher wrote may hold one; it is only a picture, and is fetched again.
Json read_account_file(const fs::path& account_filepath);

struct SaveOptions {
    std::optional<fs::path> account_file_bak_filepath; ///< By default the ".bak" sibling.
    bool overwrite = true;
    bool create_backup = true;
    /// Told when the save goes ahead without its backup, which has been logged.
    std::function<void(const SkippedBackup&)> backup_skipped;
};

/// Replaces the file in one step; only its owner can read it or its backup. Throws `AccountSaveException`, and never
/// for the backup.
void create_or_save_account_file(const Json& accounts, const fs::path& account_filepath,
                                 const SaveOptions& options = {});

/// How a record holds a value: an absent Xbox id as null.
inline Json record_value(const std::string& value)
{
    return value;
}

inline Json record_value(const Json& value)
{
    return value;
}

inline Json record_value(const std::optional<std::string>& value)
{
    return value ? Json(*value) : Json();
}

template <class Value>
void set_record_field(Json& record, Value Account::*member, const Value& value)
{
    for_each_field(ACCOUNT_RECORD_FIELDS, [&](const auto& field) {
        if constexpr (std::is_same_v<decltype(field.member), Value Account::*>) {
            if (field.member == member)
                (field.in_profile ? record["minecraftProfile"] : record)[field.key] = record_value(value);
        }
    });
}

} // namespace brackwood::account_document
