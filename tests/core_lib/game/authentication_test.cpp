/*
 * Walks the sign-in chain against fake services: device code, Microsoft tokens, Xbox user token,
 * XSTS token, Minecraft token, then entitlements and profile. Each step needs what an earlier one
 * returned, so the first test follows the whole path and the later ones break single steps by
 * overriding the reply at one address. Failures are judged by exception type and by the message
 * meant for the user. Several tests also plant a marked token and check that it doesn't surface in
 * messages, reports or logs.
 */
#include "core_lib/game/authentication.hpp"

#include "core_lib/game/third_party.hpp"
#include "support/expect.hpp"
#include "support/fake_sign_in.hpp"

namespace brackwood {
namespace {

// Returns the user message of the expected error. Any exception that isn't an Error passes through
// and fails the test, and the fallback text makes a missing exception show up as a readable
// mismatch.
template <typename Error>
std::string advice_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        EXPECT_THAT(error_report(), Not(HasSubstr(TOKEN_MARK)));
        return error.user_message();
    }
    return "nothing was thrown";
}

class Authentication : public testing::Test {
protected:
    // Asks for a fresh device code on each call and then polls with it. The zero interval keeps
    // the tests from pausing between polls.
    MicrosoftTokens wait_for_approval(double interval = 0, double expires_in = 600,
                                      const std::function<bool()>& cancelled = {})
    {
        return get_microsoft_token("client", get_device_code("client").token, interval, expires_in, cancelled);
    }

    // The services are built on the server, so the server must be declared before them.
    StandIn server;
    FakeSignIn services{server};
    const FakePlayer player;
};

TEST_F(Authentication, LeadsFromADeviceCodeToThePlayersProfile)
{
    services.answer_polls({"authorization_pending", "authorization_pending"});
    services.approve();

    const auto microsoft = wait_for_approval();
    const auto user = get_xbox_token_and_user_hash(microsoft.access_token);
    const auto xsts = get_xsts_token(user.token);
    const auto token = get_minecraft_access_token(user.user_hash, xsts.token).token;

    // Two pending answers and the approval make three polls.
    EXPECT_EQ(server.count(MICROSOFT_TOKEN_URL), 3);
    EXPECT_EQ(get_xbox_xuid(user.token, user.user_hash, xsts.answer), player.xuid);
    EXPECT_TRUE(has_minecraft_license(get_account_entitlements(token)));
    // Neither a bare string nor a name in capitals counts as a licence: the entry must be an
    // object with the exact name.
    EXPECT_FALSE(has_minecraft_license(parse_json(R"({"items": ["game_minecraft", {"name": "GAME_MINECRAFT"}]})")));
    EXPECT_EQ(text_at(get_minecraft_profile(token), "name"), player.name);
    // The refresh returns the player's next refresh token, which the caller has to keep in place
    // of the one it sent.
    EXPECT_EQ(refresh_microsoft_token("client", microsoft.refresh_token).refresh_token, player.refresh_token(1));
}

TEST_F(Authentication, TheWaitEndsOnRefusalExpiryAndCancellation)
{
    services.answer_polls({"authorization_declined"});
    EXPECT_EQ(advice_of<AuthenticationException>([&] { wait_for_approval(); }),
              "Microsoft sign-in was rejected (HTTP 400): authorization_declined");
    // Nobody approves here, so polling 0.01 seconds apart runs until the 0.05 second lifetime is
    // over.
    EXPECT_THROW(wait_for_approval(0.01, 0.05), LoginTimeout);

    server.forget_requests();
    int asked = 0;
    // The third call of the callback cancels. With an hour between polls, the test can only finish
    // quickly if cancellation is also looked at during the wait. No poll has been sent by then,
    // because the first one comes after an interval.
    EXPECT_THROW(wait_for_approval(3600, 7200, [&] { return ++asked > 2; }), LoginCancelled);
    EXPECT_EQ(server.count(MICROSOFT_TOKEN_URL), 0);
}

TEST_F(Authentication, ExplainsEachRefusal)
{
    const std::string child = "(Xbox error 2148916238). This is a child account.";
    // The rows show the order in which advice is chosen. A known XErr code wins, also as a string
    // with spaces and a plus sign, while 1e300 is no usable code and falls back to the advice for
    // status 401. Without specific advice the server's Message is quoted, or error_description
    // when Message is empty. The last row is JSON cut off inside a token, where a parser's error
    // text could repeat the input.
    const struct {
        int status;
        std::string body;
        std::string advice;
    } cases[]{
        {401, R"({"XErr": 2148916238})", child},
        {401, R"({"XErr": " +2148916238 "})", child},
        {401, R"({"XErr": 1e300})", "(HTTP 401). The login session is invalid or expired. Sign in again."},
        {429, "slow", "(HTTP 429). The authentication service received too many requests."},
        {418, R"({"Message": "tea", "error_description": "no"})", "Try again later. Server message: tea"},
        {400, R"({"Message": "", "error_description": "why"})", "was rejected. Server message: why"},
        {200, fmt::format(R"({{"Token": "{})", TOKEN_MARK), "because the authentication request could not be"},
    };
    for (const auto& row : cases) {
        server.reply(XSTS_AUTH_URL, {.status = row.status, .body = row.body});
        EXPECT_THAT(advice_of<AuthenticationSessionException>([] { get_xsts_token("token"); }),
                    AllOf(testing::StartsWith("Authorizing the Xbox session for Minecraft failed "),
                          HasSubstr(row.advice), Not(HasSubstr(TOKEN_MARK))));
    }
}

TEST_F(Authentication, TellsSilenceABrokenAnswerAndNoConnectionApart)
{
    // The timeout is captured by value because the returned action runs after this call has ended.
    const auto request = [](std::chrono::milliseconds timeout) {
        return [timeout] { auth_exception_handler([&] { return http_get(XSTS_AUTH_URL, {.timeout = timeout}); }); };
    };
    // Three of ten bytes arrive, so a connection existed and the failure must not be described as
    // a missing one.
    server.reply(XSTS_AUTH_URL, {.body = "0123456789", .cut_after = 3});
    EXPECT_THAT(advice_of<AuthenticationException>(request(60s)), HasSubstr("request could not be completed"));

    // The short timeout bounds how long the test waits for a silent server. The other two cases
    // get 60 seconds so that the timeout isn't what ends them.
    server.reply(XSTS_AUTH_URL, {.stall = true});
    EXPECT_THAT(advice_of<AuthenticationConnectException>(request(2s)), HasSubstr("authentication timed out."));

    server.set_offline(true);
    EXPECT_THAT(advice_of<AuthenticationConnectException>(request(60s)), HasSubstr("could not connect"));
}

TEST_F(Authentication, NamesWhatAnAnswerLacksAndLogsNoToken)
{
    const LogRecorder log;
    // Each row gives one step an answer that lacks a usable value. An empty string, a number, an
    // array or null in the wrong place must be reported as missing, just like an absent field.
    const struct {
        const char* url;
        Json answer;
        std::function<void()> step;
        const char* message;
    } cases[]{
        {MICROSOFT_TOKEN_URL, {{"access_token", "a"}}, [&] { wait_for_approval(); }, "missing refresh_token"},
        {MICROSOFT_TOKEN_URL, Json::array(), [] { refresh_microsoft_token("c", "r"); }, "missing access_token"},
        {MICROSOFT_DEVICE_CODE_URL, {{"device_code", ""}}, [] { get_device_code("c"); }, "missing device_code"},
        {XBOX_AUTH_URL, {{"Token", TOKEN_MARK}}, [] { get_xbox_token_and_user_hash("t"); }, "missing user_hash"},
        {XSTS_AUTH_URL, {{"Token", 5}}, [] { get_xsts_token("t"); }, "missing xsts_token"},
        {MINECRAFT_LOGIN_URL, nullptr, [] { get_minecraft_access_token("u", "t"); }, "missing access token"},
        {MINECRAFT_ENTITLEMENTS_URL, {{"items", 1}}, [] { get_account_entitlements("t"); }, "missing the items list"},
        {MINECRAFT_PROFILE_URL, {{"id", "x"}}, [] { get_minecraft_profile("t"); }, "missing id or name"},
    };
    for (const auto& row : cases) {
        server.serve_json(row.url, row.answer);
        EXPECT_THAT(error_of<LauncherException>(row.step), HasSubstr(row.message));
    }
    // The answer without a user hash did carry a marked token, so the log must name the problem
    // without copying the answer.
    EXPECT_THAT(log.text(), AllOf(HasSubstr("Unable to get user hash from data"), Not(HasSubstr(TOKEN_MARK))));

    // An empty refresh token is tolerated when refreshing, where the old one is kept. The first
    // sign-in has no older token to fall back on and fails instead.
    server.serve_json(MICROSOFT_TOKEN_URL, {{"access_token", "new"}, {"refresh_token", ""}});
    EXPECT_EQ(refresh_microsoft_token("client", "old").refresh_token, "old");
}

// The stolen answer has the fields that the steps look for, so a step that used it would return
// normally and be caught by the explicit failure below.
TEST_F(Authentication, NoStepFollowsARedirectWithItsTokensOrTakesTheAnswer)
{
    // What another host would hand back as tokens, in the redirect itself and where it points.
    const Json stolen{{"device_code", "stolen"},
                      {"access_token", "stolen"},
                      {"refresh_token", "stolen"},
                      {"Token", "stolen"},
                      {"DisplayClaims", {{"xui", {{{"uhs", "stolen"}}}}}},
                      {"items", Json::array()},
                      {"id", "stolen"},
                      {"name", "stolen"}};
    const struct {
        const char* url;
        std::function<void()> step;
    } steps[]{
        {MICROSOFT_DEVICE_CODE_URL, [] { get_device_code("client"); }},
        {MICROSOFT_TOKEN_URL, [&] { get_microsoft_token("client", "code", 0, 600); }},
        {MICROSOFT_TOKEN_URL, [&] { refresh_microsoft_token("client", player.refresh_token()); }},
        {XBOX_AUTH_URL, [&] { get_xbox_token_and_user_hash(player.access_token()); }},
        {XSTS_AUTH_URL, [&] { get_xsts_token(player.access_token()); }},
        {MINECRAFT_LOGIN_URL, [&] { get_minecraft_access_token("hash", player.access_token()); }},
        {MINECRAFT_ENTITLEMENTS_URL, [&] { get_account_entitlements(player.access_token()); }},
        {MINECRAFT_PROFILE_URL, [&] { get_minecraft_profile(player.access_token()); }},
        {MINECRAFT_PROFILE_URL, [&] { is_access_token_valid(player.access_token()); }},
    };
    for (const auto& [url, step] : steps) {
        // Another host, and another address on the same one, which none of the services points to either.
        for (const auto& elsewhere :
             {"https://other.example.org/" + std::string(url).substr(8), std::string(url) + "/moved"}) {
            server.serve_json(elsewhere, stolen);
            // By the HTTP rules 307 and 308 repeat the request with its method and body, and so
            // would resend the tokens, while 303 switches to GET. The outcome must be the same for
            // all five.
            for (const int status : {301, 302, 303, 307, 308}) {
                Reply redirect = json_reply(stolen, status);
                redirect.headers["Location"] = elsewhere;
                server.reply(url, redirect);
                try {
                    step();
                    ADD_FAILURE() << url << " took a redirect " << status << " to " << elsewhere;
                } catch (const LauncherException&) {
                    EXPECT_THAT(error_report(), AllOf(Not(HasSubstr("stolen")), Not(HasSubstr(TOKEN_MARK))));
                }
                // An error alone isn't enough: the request might have been sent on before the step
                // failed, so the target must have seen nothing.
                EXPECT_EQ(server.count(elsewhere), 0) << url << " " << status;
            }
        }
    }
}

TEST_F(Authentication, TellsAnAccountWithoutAProfileToMakeOne)
{
    // On the profile address a 404 means that the account has no profile, so the advice differs
    // from that for a general failure.
    server.reply(MINECRAFT_PROFILE_URL, {.status = 404});
    EXPECT_THAT(advice_of<AuthenticationSessionException>([] { get_minecraft_profile("token"); }),
                HasSubstr("Ensure this account owns Minecraft and has created a profile."));
}

TEST_F(Authentication, TakesOnlyAWellFormedXboxIdOfTheSameUserAndCanDoWithout)
{
    // The first entry belongs to the right user but has the id "0", which isn't accepted. The
    // search must therefore go on to the second entry, and finds nothing when that one belongs to
    // someone else.
    const auto xuid_of = [](const Json& xid, const char* user_hash = "me") {
        const Json claims = Json::array({{{"uhs", "me"}, {"xid", "0"}}, {{"uhs", user_hash}, {"xid", xid}}});
        return extract_xuid({{"DisplayClaims", {{"xui", claims}}}}, "me");
    };
    // This is the largest unsigned 64-bit value. One more is refused below, and so is a run of
    // digits longer than its 20, even though that one's value is only 1. Leading zeros within the
    // limit are kept as they came.
    EXPECT_EQ(xuid_of("18446744073709551615"), "18446744073709551615");
    EXPECT_EQ(xuid_of("007"), "007");
    EXPECT_EQ(xuid_of("7", "someone else"), std::nullopt);
    for (const Json& bad : Json{"18446744073709551616", "000000000000000000001", "+7", " 7", 7})
        EXPECT_EQ(xuid_of(bad), std::nullopt) << bad;
    // A refused token gives no id instead of an exception, so sign-in can go on without one.
    EXPECT_EQ(get_xbox_xuid("refused", "me", Json::object()), std::nullopt);
}

// False is kept for a token that the service refused. A bad request, a server error or a lost
// connection throws, so that a caller doesn't discard a good token because of an outage.
TEST_F(Authentication, TheProbeTellsARefusedTokenFromAFailedCheck)
{
    EXPECT_TRUE(is_access_token_valid(player.access_token()));
    EXPECT_FALSE(is_access_token_valid("stale"));

    const auto probe = [] { is_access_token_valid("token"); };
    server.reply(MINECRAFT_PROFILE_URL, {.status = 400});
    EXPECT_THAT(advice_of<AuthenticationException>(probe), HasSubstr("Got bad request response"));
    server.reply(MINECRAFT_PROFILE_URL, {.status = 503});
    EXPECT_THAT(advice_of<AuthenticationSessionException>(probe), HasSubstr("An server error occurred. (503)"));
    server.set_offline(true);
    EXPECT_EQ(advice_of<AuthenticationSessionException>(probe), "An error occurred while connecting to Minecraft API.");
}

TEST_F(Authentication, FetchesAHeadByANameThatCannotSteerTheAddress)
{
    EXPECT_EQ(get_minecraft_head(player.name, 64), head_picture(FakeSignIn::HEAD_COLOUR, 64));
    // Encoding the braces keeps "{size}" in a name from being taken for the size placeholder, and
    // encoding the slash keeps the name within one path segment.
    EXPECT_EQ(get_minecraft_head_url("../a b?{size}"), "https://api.mcheads.org/head/..%2Fa%20b%3F%7Bsize%7D/256");
    EXPECT_EQ(get_minecraft_head_url("a.b"), "https://api.mcheads.org/head/a.b/256");
    // A segment of only dots has a special meaning in a path and may be resolved away, so its dots
    // are encoded: ".." is requested as /head/%2E%2E/64. The dot inside "a.b" needs no such care.
    for (const char* name : {".", ".."}) {
        EXPECT_THROW(get_minecraft_head(name, 64), ThirdPartyAPIException);
        EXPECT_EQ(server.requests().back().target, fmt::format("/head/{}/64", replace_all(name, ".", "%2E")));
    }
    EXPECT_THROW(get_minecraft_head(player.name, 31), ValueError);

    const auto fetch = [] { get_minecraft_head("Nobody"); };
    EXPECT_THAT(advice_of<ThirdPartyAPIException>(fetch), HasSubstr("Provider may no longer exist."));
    // The address is built with the default size, which must match the default of the fetch for
    // this reply to be the one it receives.
    server.reply(get_minecraft_head_url("Nobody"), {.status = 403});
    EXPECT_THAT(advice_of<ThirdPartyAPIException>(fetch), HasSubstr("Unknown HTTP Error: 403"));
}

} // namespace
} // namespace brackwood
