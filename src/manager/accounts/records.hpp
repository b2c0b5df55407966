#pragma once

#include "core_lib/game/account.hpp"

// Expiry times are ISO 8601 texts, kept as they were given; `expiry_text` makes one.

namespace brackwood {

/// The type of every account that a sign-in stores, and the only one whose tokens are refreshed.
inline constexpr const char* MICROSOFT_ACCOUNT_TYPE = "msa";

struct AccountSummary {
    std::string display_name;
    std::string id;
    std::string username;
    std::string minecraft_uuid;
    std::string minecraft_name;
    std::string avatar;
    std::string account_type;

    const std::string& player_name() const { return minecraft_name.empty() ? username : minecraft_name; }
};

/// The game profile's name, else the user name, else a name for an account that has neither.
std::string display_name_of(const Account& account);

/// The tokens are as the document holds them: placeholders while the credential store is in use.
struct AccountDetail : AccountSummary {
    std::string access_token;
    std::string refresh_token;
    std::string access_token_expires_at;
    std::string refresh_token_expires_at;
    Json user_properties = Json::array();
    std::optional<std::string> xuid;
};

/// What the game is started with. The token is the real one.
struct LaunchAccount {
    std::string account_id;
    std::string player_name;
    std::string minecraft_uuid;
    std::string access_token;
    std::string user_type = MICROSOFT_ACCOUNT_TYPE;
    Json user_properties = Json::array();
    std::optional<std::string> xuid;
};

struct CreateAccountRequest {
    std::string account_id;
    std::string username;
    std::string access_token;
    std::string refresh_token;
    std::string access_token_expires_at;
    std::string refresh_token_expires_at;
    std::string minecraft_uuid;
    std::string minecraft_name;
    std::string avatar;
    std::string account_type = MICROSOFT_ACCOUNT_TYPE;
    Json user_properties = Json::array();
    std::optional<std::string> xuid;
};

/// An absent field stays as it is.
struct UpdateAccountRequest {
    std::optional<std::string> username;
    std::optional<std::string> access_token;
    std::optional<std::string> refresh_token;
    std::optional<std::string> access_token_expires_at;
    std::optional<std::string> refresh_token_expires_at;
    std::optional<std::string> minecraft_uuid;
    std::optional<std::string> minecraft_name;
    std::optional<std::string> avatar;
    std::optional<std::string> account_type;
    std::optional<Json> user_properties;
    std::optional<std::string> xuid;
};

/// A field of an account in the records that are copied from one another: `Account`, which stands for the stored
/// record, the two requests and `AccountDetail`.
template <class Value, class Changed = std::optional<Value>>
struct AccountField {
    Value Account::*account;
    Value CreateAccountRequest::*create;
    Changed UpdateAccountRequest::*update; ///< Null for the id, which no update changes.
    Value AccountDetail::*detail;
};

/// Every field of an account, which is all that a copy between those records needs to know of them.
inline constexpr std::tuple ACCOUNT_FIELDS{
    AccountField<std::string>{&Account::account_id, &CreateAccountRequest::account_id, nullptr, &AccountDetail::id},
    AccountField<std::string>{&Account::username, &CreateAccountRequest::username, &UpdateAccountRequest::username,
                              &AccountDetail::username},
    AccountField<std::string>{&Account::access_token, &CreateAccountRequest::access_token,
                              &UpdateAccountRequest::access_token, &AccountDetail::access_token},
    AccountField<std::string>{&Account::refresh_token, &CreateAccountRequest::refresh_token,
                              &UpdateAccountRequest::refresh_token, &AccountDetail::refresh_token},
    AccountField<std::string>{&Account::access_token_expires_at, &CreateAccountRequest::access_token_expires_at,
                              &UpdateAccountRequest::access_token_expires_at, &AccountDetail::access_token_expires_at},
    AccountField<std::string>{&Account::refresh_token_expires_at, &CreateAccountRequest::refresh_token_expires_at,
                              &UpdateAccountRequest::refresh_token_expires_at,
                              &AccountDetail::refresh_token_expires_at},
    AccountField<std::string>{&Account::minecraft_uuid, &CreateAccountRequest::minecraft_uuid,
                              &UpdateAccountRequest::minecraft_uuid, &AccountDetail::minecraft_uuid},
    AccountField<std::string>{&Account::minecraft_name, &CreateAccountRequest::minecraft_name,
                              &UpdateAccountRequest::minecraft_name, &AccountDetail::minecraft_name},
    AccountField<std::string>{&Account::avatar, &CreateAccountRequest::avatar, &UpdateAccountRequest::avatar,
                              &AccountDetail::avatar},
    AccountField<std::string>{&Account::type, &CreateAccountRequest::account_type, &UpdateAccountRequest::account_type,
                              &AccountDetail::account_type},
    AccountField<Json>{&Account::user_properties, &CreateAccountRequest::user_properties,
                       &UpdateAccountRequest::user_properties, &AccountDetail::user_properties},
    // An update cannot take the Xbox id away, so its absence there means no change, as for the other fields.
    AccountField<std::optional<std::string>, std::optional<std::string>>{
        &Account::xuid, &CreateAccountRequest::xuid, &UpdateAccountRequest::xuid, &AccountDetail::xuid},
};

/// The value that an update gives the field, if it changes it.
template <class Value, class Changed>
std::optional<Value> change_of(const Changed& change)
{
    if constexpr (std::is_same_v<Value, Changed>)
        return change ? std::optional<Value>(change) : std::nullopt;
    else
        return change;
}

struct AccountLoginStatus {
    bool success = false; ///< The Minecraft services gave a verdict.
    bool access_token_is_valid = false;
    std::optional<std::string> error;
};

/// What a sign-in yields. It is stored only when someone hands it to `AccountManager::login_succeeded`.
struct LoginResult {
    std::string id;
    std::string name;
    std::string username; ///< Empty for `name`.
    std::string access_token;
    std::string refresh_token;
    std::string access_token_expires_at;  ///< Empty for a day after it is stored.
    std::string refresh_token_expires_at; ///< Empty for 90 days after it is stored.
    bool has_license = false;             ///< Reported, and not enforced.
    std::optional<std::string> xuid;
};

} // namespace brackwood
