#include "core_lib/game/authentication.hpp"

#include "core_lib/common/worker.hpp"
#include "core_lib/log/logger.hpp"

#include <charconv>

namespace brackwood {

namespace {

using namespace std::chrono_literals;
using enum AuthRequestType;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr auto REQUEST_TIMEOUT = 30s;
constexpr auto PROBE_TIMEOUT = 10s;
/// The player waits for every request, and a service answers a sign-in at once or not at all.
constexpr auto ANSWER_DEADLINE = 60s;
constexpr auto SLOW_DOWN_STEP = 5s;
constexpr Seconds CANCEL_CHECK_PERIOD = 100ms;

constexpr const char* SCOPE = "XboxLive.signin offline_access";

// These are identifiers that the services compare as text, so their scheme must stay "http".
constexpr const char* USER_AUTHENTICATION_RELYING_PARTY = "http://auth.xboxlive.com";
constexpr const char* XBOX_LIVE_RELYING_PARTY = "http://xboxlive.com";

constexpr const char* NO_PROFILE_ADVICE = "Minecraft services did not return a valid player profile. Ensure this "
                                          "account owns Minecraft and has created a profile.";

/// Every request of the chain carries a token, in its body or its headers, and its answer may be taken as new ones. So
/// it follows no redirect: the token goes to the service's own address and nowhere else, and an answer that points
/// elsewhere fails the step before anything of it is read. None of the services redirects these requests.
HttpOptions sign_in_request(HttpFields headers = {}, std::chrono::seconds timeout = REQUEST_TIMEOUT)
{
    return {.headers = std::move(headers), .timeout = timeout, .deadline = ANSWER_DEADLINE, .follow_redirects = false};
}

HttpResponse post_form(const char* url, const HttpFields& fields)
{
    return http_post_form(url, fields, sign_in_request());
}

Json post_json(const char* url, const Json& body, AuthRequestType request_type, const char* stage)
{
    const auto options = sign_in_request({{"Accept", "application/json"}});
    return auth_exception_handler([&] { return accepted_answer(http_post_json(url, body, options)); }, request_type,
                                  stage);
}

HttpResponse get_with_token(const char* url, const std::string& token, std::chrono::seconds timeout = REQUEST_TIMEOUT)
{
    return http_get(url, sign_in_request({{"Authorization", "Bearer " + token}}, timeout));
}

/// Empty for a member that is absent or no text.
std::string text_of(const Json& answer, const char* key)
{
    return text_at(answer, key).value_or("");
}

std::string required(std::string value, const char* name, const char* user_message)
{
    if (value.empty())
        throw AuthenticationException(fmt::format("Authentication response missing {}", name), user_message);
    return value;
}

void wait_for_next_poll(Seconds interval, const std::function<bool()>& cancelled)
{
    const auto end = Clock::now() + interval;
    while (!cancelled || !cancelled()) {
        const Seconds left = end - Clock::now();
        if (left <= Seconds::zero())
            return;
        this_worker::sleep_for(std::chrono::ceil<std::chrono::milliseconds>(std::min(left, CANCEL_CHECK_PERIOD)));
    }
    throw LoginCancelled();
}

/// "Not yet" comes as an error status too, so every status is handed back.
std::pair<int, Json> poll_for_approval(const std::string& client_id, const std::string& device_code)
{
    const auto poll = [&] {
        const auto response =
            post_form(MICROSOFT_TOKEN_URL, {{"client_id", client_id},
                                            {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                                            {"device_code", device_code}});
        return std::pair(response.status, response.json());
    };
    return auth_exception_handler(poll, WithoutToken, "Waiting for Microsoft sign-in approval");
}

MicrosoftTokens approved_tokens(const Json& answer)
{
    auto access_token =
        required(text_of(answer, "access_token"), "access_token",
                 "Microsoft approved the sign-in but did not return an access token. Please sign in again.");
    auto refresh_token = required(text_of(answer, "refresh_token"), "refresh_token",
                                  "Microsoft did not return a refresh token. Ensure the offline_access permission is "
                                  "enabled, then sign in again.");
    return {std::move(access_token), std::move(refresh_token), answer};
}

AuthenticationException rejection(int status, const Json& answer)
{
    const Json& detail = member(answer, is_truthy(member(answer, "error_description")) ? "error_description" : "error");
    const auto description = is_truthy(detail) ? display_text(detail) : "No details were provided";
    return AuthenticationException(fmt::format("Microsoft token request failed with HTTP {}: {}", status, description),
                                   fmt::format("Microsoft sign-in was rejected (HTTP {}): {}", status, description));
}

const Json& user_claims(const Json& answer)
{
    return array_at(member(answer, "DisplayClaims"), "xui");
}

std::string user_hash_of(const Json& answer)
{
    const Json& claims = user_claims(answer);
    if (!claims.empty() && claims.front().is_object())
        return text_of(claims.front(), "uhs");

    // In an answer that is no object there is no telling where the token is.
    Json masked = answer.is_object() ? answer : Json(answer.type_name());
    if (Json* token = find_member(masked, "Token"))
        *token = "***";
    core_logger.error("Unable to get user hash from data {}: DisplayClaims names no user", display_text(masked));
    return {};
}

bool is_xuid(const std::string& text)
{
    std::uint64_t number = 0;
    return text.size() <= 20 && is_digits(text) &&
           std::from_chars(text.data(), text.data() + text.size(), number).ec == std::errc() && number > 0;
}

int probe_status(const std::string& token)
{
    try {
        return get_with_token(MINECRAFT_PROFILE_URL, token, PROBE_TIMEOUT).status;
    } catch (const HttpError&) {
        std::throw_with_nested(
            AuthenticationSessionException({}, std::nullopt, "An error occurred while connecting to Minecraft API."));
    }
}

} // namespace

IssuedToken get_device_code(const std::string& client_id)
{
    const auto request = [&] {
        return accepted_answer(post_form(MICROSOFT_DEVICE_CODE_URL, {{"client_id", client_id}, {"scope", SCOPE}}));
    };
    const Json answer = auth_exception_handler(request, WithoutToken, "Requesting a Microsoft sign-in code");
    return {required(text_of(answer, "device_code"), "device_code",
                     "Microsoft did not return a sign-in code. Check the client ID or update the launcher."),
            answer};
}

MicrosoftTokens get_microsoft_token(const std::string& client_id, const std::string& device_code, double interval,
                                    double expires_in, const std::function<bool()>& cancelled)
{
    const auto deadline = Clock::now() + Seconds(expires_in);
    Seconds pause(interval);
    while (Clock::now() < deadline) {
        wait_for_next_poll(pause, cancelled);
        const auto [status, answer] = poll_for_approval(client_id, device_code);
        if (status == 200)
            return approved_tokens(answer);

        const auto error = text_of(answer, "error");
        if (error == "slow_down")
            pause += SLOW_DOWN_STEP;
        else if (error != "authorization_pending")
            throw rejection(status, answer);
    }
    throw LoginTimeout("Microsoft sign-in code expired before login was completed. Start the sign-in process again.");
}

MicrosoftTokens refresh_microsoft_token(const std::string& client_id, const std::string& refresh_token)
{
    const HttpFields fields{
        {"client_id", client_id}, {"grant_type", "refresh_token"}, {"refresh_token", refresh_token}, {"scope", SCOPE}};
    const Json answer = auth_exception_handler([&] { return accepted_answer(post_form(MICROSOFT_TOKEN_URL, fields)); },
                                               WithToken, "Refreshing Microsoft credentials");
    const auto access_token = text_of(answer, "access_token");
    if (access_token.empty()) {
        throw AuthenticationSessionException("Refresh response missing access_token", std::nullopt,
                                             "Microsoft could not refresh this account. Please sign in again.");
    }
    const auto renewed = text_of(answer, "refresh_token");
    return {access_token, renewed.empty() ? refresh_token : renewed, answer};
}

XboxUser get_xbox_token_and_user_hash(const std::string& access_token)
{
    const Json body{
        {"Properties",
         {{"AuthMethod", "RPS"}, {"SiteName", "user.auth.xboxlive.com"}, {"RpsTicket", "d=" + access_token}}},
        {"RelyingParty", USER_AUTHENTICATION_RELYING_PARTY},
        {"TokenType", "JWT"}};
    const Json answer = post_json(XBOX_AUTH_URL, body, WithoutToken, "Signing in to Xbox Live");
    const auto user_hash = user_hash_of(answer);
    auto token =
        required(text_of(answer, "Token"), "xbox_token",
                 "Xbox Live accepted the sign-in but did not return an authentication token. Please sign in again.");
    required(user_hash, "user_hash",
             "Xbox Live did not return the account identifier. Check the account's Xbox profile and try again.");
    return {std::move(token), user_hash, answer};
}

IssuedToken get_xsts_token(const std::string& xbox_token, const std::string& relying_party)
{
    const Json body{{"Properties", {{"SandboxId", "RETAIL"}, {"UserTokens", Json::array({xbox_token})}}},
                    {"RelyingParty", relying_party},
                    {"TokenType", "JWT"}};
    const Json answer = post_json(XSTS_AUTH_URL, body, WithToken, "Authorizing the Xbox session for Minecraft");
    return {required(text_of(answer, "Token"), "xsts_token",
                     "Xbox security authorization did not return a token. The account may need an Xbox profile or may "
                     "be restricted."),
            answer};
}

std::optional<std::string> extract_xuid(const Json& data, const std::string& user_hash)
{
    for (const Json& claim : user_claims(data)) {
        if (auto xuid = text_of(claim, "xid"); text_at(claim, "uhs") == user_hash && is_xuid(xuid))
            return xuid;
    }
    return std::nullopt;
}

std::optional<std::string> get_xbox_xuid(const std::string& xbox_token, const std::string& user_hash,
                                         const Json& xsts_data)
{
    if (auto xuid = extract_xuid(xsts_data, user_hash))
        return xuid;
    try {
        return extract_xuid(get_xsts_token(xbox_token, XBOX_LIVE_RELYING_PARTY).answer, user_hash);
    } catch (const LauncherException&) {
        core_logger.warning("Unable to retrieve optional Xbox user ID; continuing without it.");
        return std::nullopt;
    }
}

IssuedToken get_minecraft_access_token(const std::string& user_hash, const std::string& xsts_token)
{
    const Json body{{"identityToken", fmt::format("XBL3.0 x={};{}", user_hash, xsts_token)}};
    const Json answer = post_json(MINECRAFT_LOGIN_URL, body, WithToken, "Signing in to Minecraft services");
    return {required(text_of(answer, "access_token"), "access token",
                     "Minecraft services accepted the Xbox session but did not return a game access token. Please sign "
                     "in again."),
            answer};
}

Json get_account_entitlements(const std::string& minecraft_access_token)
{
    Json answer = auth_exception_handler(
        [&] { return accepted_answer(get_with_token(MINECRAFT_ENTITLEMENTS_URL, minecraft_access_token)); }, WithToken,
        "Checking Minecraft ownership");
    if (!member(answer, "items").is_array()) {
        throw AuthenticationSessionException(
            "Minecraft entitlement response is missing the items list", std::nullopt,
            "Minecraft services returned an invalid ownership response. Please sign in again or try later.");
    }
    return answer;
}

bool has_minecraft_license(const Json& entitlements)
{
    if (!entitlements.is_object()) {
        throw AuthenticationException(
            fmt::format("Expected Minecraft entitlements to be a dictionary, got {}", entitlements.type_name()),
            "Unable to verify Minecraft ownership because the ownership response is invalid.");
    }
    const Json& items = member(entitlements, "items");
    if (!items.is_array()) {
        throw AuthenticationException(
            "Minecraft entitlement response is missing a valid items list",
            "Unable to verify Minecraft ownership because the ownership list is missing or invalid.");
    }
    return std::any_of(items.begin(), items.end(), [](const Json& item) {
        const auto name = text_of(item, "name");
        return name == "product_minecraft" || name == "game_minecraft";
    });
}

Json get_minecraft_profile(const std::string& minecraft_access_token)
{
    const auto request = [&] {
        const auto response = get_with_token(MINECRAFT_PROFILE_URL, minecraft_access_token);
        // An account without the game, or without a profile, gets 404: trying again later would not help.
        return response.status == 404 ? Json() : accepted_answer(response);
    };
    Json answer = auth_exception_handler(request, WithToken, "Loading the Minecraft profile");
    if (text_of(answer, "id").empty() || text_of(answer, "name").empty()) {
        throw AuthenticationSessionException("Minecraft profile response is missing id or name", std::nullopt,
                                             NO_PROFILE_ADVICE);
    }
    return answer;
}

bool is_access_token_valid(const std::string& minecraft_access_token)
{
    const int status = probe_status(minecraft_access_token);
    if (status == 400) {
        throw AuthenticationException(
            {}, "Got bad request response from Minecraft API. Client request format may outdated.");
    }
    if (status != 200 && status != 401) {
        throw AuthenticationSessionException(
            fmt::format("Get HTTP status code {} while fetch profile data for verifying access token", status), status,
            fmt::format("Unable to verify access token. An server error occurred. ({})", status));
    }
    return status == 200;
}

} // namespace brackwood
