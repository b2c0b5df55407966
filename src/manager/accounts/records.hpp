#pragma once

#include "core_lib/common/json.hpp"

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
