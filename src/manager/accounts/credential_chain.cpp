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

/// The tokens that one pass of the chain has held so far. A service's explanation of a refusal may echo the request,
/// so a failure leaves the chain with each of them shown by its name instead.
class HeldTokens {
public:
    void hold(const std::string& token, const char* name) { tokens_.emplace_back(token, name); }

    /// The concealed copies carry no cause, since a report of one would repeat the service's text as it came.
    template <typename Steps>
    auto conceal_failures(const Steps& steps)
    {
        try {
            return steps();
        } catch (const AuthenticationConnectException& error) {
            throw AuthenticationConnectException(conceal(error.what()), conceal(error.user_message()));
        } catch (const AuthenticationSessionException& error) {
            throw AuthenticationSessionException(conceal(error.what()), error.status_code,
                                                 conceal(error.user_message()));
        } catch (const AuthenticationException& error) {
            throw AuthenticationException(conceal(error.what()), conceal(error.user_message()));
        }
    }

private:
    std::string conceal(const std::string& text) const
    {
        std::vector<Concealed> secrets;
        secrets.reserve(tokens_.size());
        for (const auto& [token, name] : tokens_)
            secrets.push_back({token, name});
        return brackwood::conceal(text, std::move(secrets));
    }

    std::vector<std::pair<std::string, const char*>> tokens_;
};

constexpr const char* MICROSOFT_TOKEN = "<Microsoft token>";
constexpr const char* REFRESH_TOKEN = "<refresh token>";
constexpr const char* XBOX_TOKEN = "<Xbox token>";
constexpr const char* XSTS_TOKEN = "<XSTS token>";
constexpr const char* ACCESS_TOKEN = "<access token>";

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

GameSession open_game_session(const std::string& microsoft_token, HeldTokens& held,
                              const std::function<void(int percent, const char* step)>& begin_step)
{
    begin_step(50, "Get xbox token...");
    const auto user = get_xbox_token_and_user_hash(microsoft_token);
    held.hold(user.token, XBOX_TOKEN);
    begin_step(65, "Getting XSTS token...");
    const auto xsts = get_xsts_token(user.token);
    held.hold(xsts.token, XSTS_TOKEN);
    const auto xuid = get_xbox_xuid(user.token, user.user_hash, xsts.answer);
    begin_step(75, "Getting minecraft access token...");
    GameSession session{get_minecraft_access_token(user.user_hash, xsts.token), xuid};
    held.hold(session.login.token, ACCESS_TOKEN);
    return session;
}

void hold_microsoft_tokens(HeldTokens& held, const MicrosoftTokens& microsoft)
{
    held.hold(microsoft.access_token, MICROSOFT_TOKEN);
    held.hold(microsoft.refresh_token, REFRESH_TOKEN);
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

    HeldTokens held;
    hold_microsoft_tokens(held, microsoft);
    return held.conceal_failures([&]() -> LoginResult {
        const auto session = open_game_session(microsoft.access_token, held, begin_step);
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
    });
}

UpdateAccountRequest renew_credentials(const std::string& client_id, const std::string& refresh_token)
{
    HeldTokens held;
    held.hold(refresh_token, REFRESH_TOKEN);
    return held.conceal_failures([&]() -> UpdateAccountRequest {
        const auto microsoft = refresh_microsoft_token(client_id, refresh_token);
        hold_microsoft_tokens(held, microsoft);
        const auto session = open_game_session(microsoft.access_token, held, [](int, const char*) {});
        return {.access_token = session.login.token,
                .refresh_token = microsoft.refresh_token,
                .access_token_expires_at = expiry_at(session.login.answer, "expires_in", ACCESS_TOKEN_LIFETIME),
                .refresh_token_expires_at =
                    expiry_at(microsoft.answer, "refresh_token_expires_in", REFRESH_TOKEN_LIFETIME),
                .xuid = session.xuid};
    });
}

} // namespace brackwood
