#pragma once

#include "core_lib/game/auth_request.hpp"

// The sign-in chain, link by link: Microsoft, Xbox Live, XSTS, the Minecraft services. Every call blocks, and fails
// with one of the authentication exceptions. Each `answer` is the service's whole reply, tokens included.

namespace brackwood {

inline constexpr const char* MICROSOFT_DEVICE_CODE_URL =
    "https://login.microsoftonline.com/consumers/oauth2/v2.0/devicecode";
inline constexpr const char* MICROSOFT_TOKEN_URL = "https://login.microsoftonline.com/consumers/oauth2/v2.0/token";
inline constexpr const char* XBOX_AUTH_URL = "https://user.auth.xboxlive.com/user/authenticate";
inline constexpr const char* XSTS_AUTH_URL = "https://xsts.auth.xboxlive.com/xsts/authorize";
inline constexpr const char* MINECRAFT_LOGIN_URL = "https://api.minecraftservices.com/authentication/login_with_xbox";
inline constexpr const char* MINECRAFT_ENTITLEMENTS_URL = "https://api.minecraftservices.com/entitlements/mcstore";
inline constexpr const char* MINECRAFT_PROFILE_URL = "https://api.minecraftservices.com/minecraft/profile";

/// An identifier, never fetched.
inline constexpr const char* MINECRAFT_RELYING_PARTY = "rp://api.minecraftservices.com/";

/// The device code ran out before the player approved it.
class LoginTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoginCancelled : public Cancelled {
public:
    const char* what() const noexcept override { return "Login cancelled."; }
};

struct IssuedToken {
    std::string token;
    Json answer;
};

struct MicrosoftTokens {
    std::string access_token;
    std::string refresh_token;
    Json answer;
};

struct XboxUser {
    std::string token;
    std::string user_hash;
    Json answer;
};

/// The token is the device code; the answer holds the code and the address to show to the player.
IssuedToken get_device_code(const std::string& client_id);

/// Polls every `interval` seconds until the player approves. Throws `LoginTimeout` after `expires_in` seconds, and
/// `LoginCancelled` as soon as `cancelled`, which is asked several times a second, answers true.
MicrosoftTokens get_microsoft_token(const std::string& client_id, const std::string& device_code, double interval,
                                    double expires_in, const std::function<bool()>& cancelled = {});

/// Answers the old refresh token when Microsoft issues no new one.
MicrosoftTokens refresh_microsoft_token(const std::string& client_id, const std::string& refresh_token);

XboxUser get_xbox_token_and_user_hash(const std::string& access_token);
IssuedToken get_xsts_token(const std::string& xbox_token, const std::string& relying_party = MINECRAFT_RELYING_PARTY);

/// The numeric Xbox id that an XSTS answer gives for this user.
std::optional<std::string> extract_xuid(const Json& data, const std::string& user_hash);

/// Asks XSTS again when `xsts_data` has none. The id is optional, so a failure only logs a warning.
std::optional<std::string> get_xbox_xuid(const std::string& xbox_token, const std::string& user_hash,
                                         const Json& xsts_data);

IssuedToken get_minecraft_access_token(const std::string& user_hash, const std::string& xsts_token);

/// An object whose "items" is an array.
Json get_account_entitlements(const std::string& minecraft_access_token);
bool has_minecraft_license(const Json& entitlements);

/// An object whose "id" and "name" are texts.
Json get_minecraft_profile(const std::string& minecraft_access_token);

/// False when the Minecraft services refuse the token; throws when they give no verdict.
bool is_access_token_valid(const std::string& minecraft_access_token);

} // namespace brackwood
