#include "manager/accounts/credential_chain.hpp"

#include "core_lib/game/account.hpp"
#include "core_lib/game/authentication.hpp"

namespace brackwood {

namespace {

using namespace std::chrono_literals;

/// Keeps an absurd lifetime from overflowing the clock.
constexpr std::chrono::seconds LONGEST_LIFETIME = std::chrono::years(100);

struct GameSession {
    IssuedToken login;
    std::optional<std::string> xuid;
};

/// The services write a count of seconds as a number, and now and then as a text.
double seconds_at(const Json& answer, const char* key, std::chrono::seconds fallback)
{
    if (const Json& value = member(answer, key); value.is_number())
        return value.get<double>();
    return static_cast<double>(parse_integer(text_at(answer, key).value_or("")).value_or(fallback.count()));
}

std::string expiry_at(const Json& answer, const char* key, std::chrono::seconds fallback)
{
    const double lifetime =
        std::clamp(seconds_at(answer, key, fallback), 0.0, static_cast<double>(LONGEST_LIFETIME.count()));
    return expiry_text(utc_now() + std::chrono::seconds(static_cast<std::int64_t>(lifetime)));
}

GameSession open_game_session(const std::string& microsoft_token,
                              const std::function<void(int percent, const char* step)>& begin_step)
{
    begin_step(50, "Get xbox token...");
    const auto user = get_xbox_token_and_user_hash(microsoft_token);
    begin_step(65, "Getting XSTS token...");
    const auto xsts = get_xsts_token(user.token);
    const auto xuid = get_xbox_xuid(user.token, user.user_hash, xsts.answer);
    begin_step(75, "Getting minecraft access token...");
    return {get_minecraft_access_token(user.user_hash, xsts.token), xuid};
}

} // namespace

LoginResult sign_in_with_device_code(const std::string& client_id, const SignInObserver& observer)
{
    const auto begin_step = [&](int percent, const char* step) { observer.progress(percent, step, false); };

    begin_step(5, "Requesting a Microsoft sign-in code...");
    const auto device = get_device_code(client_id);
    observer.device_code_ready(device.answer);
    observer.progress(15, "Waiting for browser authentication...", true);
    const auto microsoft = get_microsoft_token(client_id, device.token, seconds_at(device.answer, "interval", 5s),
                                               seconds_at(device.answer, "expires_in", 900s));
    observer.approved();
    begin_step(35, "Got microsoft token.");

    const auto session = open_game_session(microsoft.access_token, begin_step);
    begin_step(80, "Fetching minecraft entitlements...");
    const Json entitlements = get_account_entitlements(session.login.token);
    begin_step(90, "Fetching minecraft profile...");
    const Json profile = get_minecraft_profile(session.login.token);

    begin_step(95, "Completing login...");
    const auto name = text_at(profile, "name").value();
    return {.id = text_at(profile, "id").value(),
            .name = name,
            .username = name,
            .access_token = session.login.token,
            .refresh_token = microsoft.refresh_token,
            .access_token_expires_at = expiry_at(session.login.answer, "expires_in", ACCESS_TOKEN_LIFETIME),
            .refresh_token_expires_at = expiry_text(utc_now() + REFRESH_TOKEN_LIFETIME),
            .has_license = has_minecraft_license(entitlements),
            .xuid = session.xuid};
}

UpdateAccountRequest renew_credentials(const std::string& client_id, const std::string& refresh_token)
{
    const auto microsoft = refresh_microsoft_token(client_id, refresh_token);
    const auto session = open_game_session(microsoft.access_token, [](int, const char*) {});
    return {.access_token = session.login.token,
            .refresh_token = microsoft.refresh_token,
            .access_token_expires_at = expiry_at(session.login.answer, "expires_in", ACCESS_TOKEN_LIFETIME),
            .refresh_token_expires_at = expiry_at(microsoft.answer, "refresh_token_expires_in", REFRESH_TOKEN_LIFETIME),
            .xuid = session.xuid};
}

} // namespace brackwood
