#include "core_lib/game/authentication.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/accounts/token_refresher.hpp"
#include "support/expect.hpp"
#include "support/keyring.hpp"
#include "support/playable_game.hpp"

namespace brackwood {
namespace {

/// Before the game, so that the player's tokens go into it.
struct RealKeyring {
    Keyring keyring;
};

/// The ways in which the tokens become unreachable while they stay intact.
struct Outage {
    const char* name;
    void (Keyring::*begin)();
    void (Keyring::*end)();
};

constexpr Outage OUTAGES[]{{"locked", &Keyring::lock, &Keyring::unlock},
                           {"killed", &Keyring::kill, &Keyring::start},
                           // Its name answers the bus's Ping, as one busy with a prompt would, and nothing else.
                           {"answering only Ping", &Keyring::silence, &Keyring::start}};

/// What the window's thread may wait for the store, whatever it does, and what a worker may before it gives up on one
/// that hangs. Both are far below the bus's own time-out for a call.
constexpr auto WINDOW_WAIT = 2s;
constexpr auto WORKER_WAIT = 4s;

template <typename Step>
std::chrono::steady_clock::duration time_of(Step&& step)
{
    const auto started = std::chrono::steady_clock::now();
    step();
    return std::chrono::steady_clock::now() - started;
}

class KeyringOutage : public RealKeyring, public testing::Test, public PlayableGame {
protected:
    /// Leaves half a minute, which is too little for a game, and much too little for the background refresh.
    void expire()
    {
        ASSERT_TRUE(accounts.update_account(player.id, {.access_token_expires_at = expiry_text(utc_now() + 30s)}));
        ASSERT_TRUE(accounts.save());
    }

    void expect_intact(int generation, const std::string& file_before, const char* outage) const
    {
        EXPECT_EQ(keyring.token(player.id, ACCESS_TOKEN_KEYWORD), player.access_token(generation)) << outage;
        EXPECT_EQ(keyring.token(player.id, REFRESH_TOKEN_KEYWORD), player.refresh_token(generation)) << outage;
        EXPECT_EQ(read_file(file), file_before) << outage;
    }

    static auto tells_the_store_is_out_of_reach()
    {
        return AllOf(HasSubstr("The system keyring could not be reached or is locked"), HasSubstr("Rowan"),
                     Not(HasSubstr("sign in")), Not(HasSubstr(TOKEN_MARK)));
    }

    AccountManager& accounts = app.account_manager();
    const fs::path file = app.work_dir() / "accounts.json";
    const LaunchProfile profile = add_profile();
    FakeSignIn services{stand_in, player};
};

TEST_F(KeyringOutage, BeforeALaunchTheLaunchSaysSoAndTheAccountAndItsTokensStay)
{
    int generation = 0;
    for (const auto& outage : OUTAGES) {
        // An expired token sends the launch to the refresh, which cannot read the refresh token either.
        for (const bool expired : {false, true}) {
            if (expired)
                expire();
            const auto before = read_file(file);
            (keyring.*outage.begin)();
            LaunchResult result;
            EXPECT_LT(time_of([&] { result = launch(profile); }), WORKER_WAIT) << outage.name << expired;
            EXPECT_FALSE(result.process) << outage.name << expired;
            EXPECT_THAT(result.error_message.value_or(""),
                        AllOf(tells_the_store_is_out_of_reach(), HasSubstr("The account is kept as it is.")))
                << outage.name << expired;
            EXPECT_THAT(app.ui().errors(), IsEmpty()) << outage.name << expired;
            EXPECT_EQ(accounts.get_current_account_id(), player.id) << outage.name << expired;
            (keyring.*outage.end)();
            expect_intact(generation, before, outage.name);
            generation += expired ? 1 : 0;
            EXPECT_EQ(play(profile).option("--accessToken"), player.access_token(generation)) << outage.name;
        }
    }
}

TEST_F(KeyringOutage, DuringARefreshTheRenewedTokensAreHeldLaunchAndAreStoredOnceItIsBack)
{
    int generation = 0;
    for (const auto& outage : OUTAGES) {
        expire();
        const auto before = read_file(file);
        stand_in.disturb(
            MINECRAFT_LOGIN_URL, [](Reply& reply) { reply.stall = true; }, 1);
        const auto logins = stand_in.count(MINECRAFT_LOGIN_URL);
        ASSERT_TRUE(accounts.refresh_account_token(player.id));
        ASSERT_TRUE(wait_until([&] { return stand_in.count(MINECRAFT_LOGIN_URL) > logins; }));

        (keyring.*outage.begin)();
        stand_in.release_stalled();
        ASSERT_TRUE(wait_until([&] { return !app.ui().warnings().empty(); })) << outage.name;
        ++generation;
        EXPECT_THAT(app.ui().warnings(),
                    ElementsAre(AllOf(tells_the_store_is_out_of_reach(), HasSubstr("held in memory"),
                                      HasSubstr("within seconds of the keyring coming back"))))
            << outage.name;
        EXPECT_EQ(accounts.get_launch_account()->access_token, player.access_token(generation)) << outage.name;

        // The launch renews once more, since the account's expiry is as it was, and holds those tokens in turn.
        EXPECT_EQ(play(profile).option("--accessToken"), player.access_token(++generation)) << outage.name;
        EXPECT_EQ(app.ui().warnings().size(), 1) << outage.name;
        EXPECT_EQ(read_file(file), before) << outage.name;
        EXPECT_THAT(app.ui().errors(), IsEmpty()) << outage.name;
        // Retries while it is out change nothing, and ask nobody to unlock it.
        EXPECT_FALSE(wait_until([] { return false; }, TokenRefresher::HELD_RETRY_INTERVAL * 2));
        EXPECT_EQ(read_file(file), before) << outage.name;
        EXPECT_EQ(accounts.get_launch_account()->access_token, player.access_token(generation)) << outage.name;

        const auto logins_before_the_return = stand_in.count(MINECRAFT_LOGIN_URL);
        (keyring.*outage.end)();
        const auto stored = [&] {
            return keyring.token(player.id, ACCESS_TOKEN_KEYWORD) == player.access_token(generation) &&
                   keyring.token(player.id, REFRESH_TOKEN_KEYWORD) == player.refresh_token(generation);
        };
        if (outage.begin == &Keyring::kill) {
            // Back for less than a retry's interval before the launcher quits: the quit stores them.
            accounts.store_held_tokens(1s);
            EXPECT_TRUE(stored()) << outage.name;
        } else {
            const auto back = std::chrono::steady_clock::now();
            ASSERT_TRUE(wait_until(stored, 20s)) << outage.name;
            EXPECT_LT(std::chrono::steady_clock::now() - back, TokenRefresher::HELD_RETRY_INTERVAL * 3);
        }
        EXPECT_EQ(stand_in.count(MINECRAFT_LOGIN_URL), logins_before_the_return) << "Stored without a new refresh.";
        ASSERT_TRUE(wait_until([&] { return read_file(file) != before; })) << "The renewed expiry is saved.";
        EXPECT_GT(parse_timestamp(accounts.get_account(player.id)->access_token_expires_at), utc_now() + 10min);
        EXPECT_EQ(play(profile).option("--accessToken"), player.access_token(generation)) << outage.name;
        EXPECT_THAT(app.ui().errors(), IsEmpty()) << outage.name;
        app.ui().clear();
    }
}

TEST_F(KeyringOutage, AStartThatCouldNotMoveTheTokensMovesThemOnceItIsBackAndSaysSoOnce)
{
    const auto start_with_plain_tokens = [&](const Outage& outage) {
        write_accounts_file(app.work_dir(), {player.account()});
        (keyring.*outage.begin)();
        auto started = std::make_unique<AccountManager>(app);
        EXPECT_LT(time_of([&] { EXPECT_FALSE(started->load().first) << outage.name; }), WINDOW_WAIT) << outage.name;
        // Retries while it is out change nothing, say nothing more, and ask nobody to unlock it.
        EXPECT_FALSE(wait_until([] { return false; }, TokenRefresher::HELD_RETRY_INTERVAL * 2));
        EXPECT_THAT(read_file(file), HasSubstr(player.refresh_token())) << outage.name;
        EXPECT_THAT(app.ui().errors(), ElementsAre(HasSubstr("the tokens could not be moved"))) << outage.name;
        app.ui().clear();
        return started;
    };
    for (const auto& outage : OUTAGES) {
        const auto started = start_with_plain_tokens(outage);
        (keyring.*outage.end)();
        const auto back = std::chrono::steady_clock::now();
        ASSERT_TRUE(wait_until([&] { return started->is_loaded(); }, 20s)) << outage.name;
        EXPECT_LT(std::chrono::steady_clock::now() - back, TokenRefresher::HELD_RETRY_INTERVAL * 3) << outage.name;
        EXPECT_FALSE(contains_text(read_file(file), TOKEN_MARK)) << outage.name;
        EXPECT_EQ(started->get_launch_account()->access_token, player.access_token()) << outage.name;
        EXPECT_THAT(app.ui().errors(), IsEmpty()) << outage.name;
    }

    // The player has chosen anew since: the tokens stay where they are.
    const auto started = start_with_plain_tokens(OUTAGES[1]);
    app.configure<AccountSettings>([](auto& settings) { settings.credentials_save_method = "file"; });
    (keyring.*OUTAGES[1].end)();
    EXPECT_FALSE(wait_until([&] { return started->is_loaded(); }, TokenRefresher::HELD_RETRY_INTERVAL * 2));
    EXPECT_THAT(read_file(file), HasSubstr(player.refresh_token()));
}

TEST_F(KeyringOutage, ASignInARemovalAndAStartAgainstAKilledKeyringLoseNothingOfWhatIsThere)
{
    const auto before = read_file(file);
    keyring.kill();

    AccountManager started(app);
    ASSERT_TRUE(started.load().first);
    EXPECT_EQ(started.get_current_account_id(), player.id);

    const FakePlayer newcomer{.name = "Noor", .id = "n"};
    EXPECT_FALSE(accounts.login_succeeded({.id = "n",
                                           .name = "Noor",
                                           .access_token = newcomer.access_token(),
                                           .refresh_token = newcomer.refresh_token()}));
    EXPECT_FALSE(
        accounts.login_succeeded({.id = player.id, .name = player.name, .access_token = "x", .refresh_token = "y"}));
    // A desktop without a keyring is told the way round it, in the words of the settings page.
    app.i18n().set_language("zh-TW");
    EXPECT_FALSE(
        accounts.login_succeeded({.id = player.id, .name = player.name, .access_token = "x", .refresh_token = "y"}));
    app.i18n().set_language("en");
    EXPECT_THAT(app.ui().errors(),
                ElementsAre(AllOf(HasSubstr("the sign-in of Noor could not be stored. Nothing was changed."),
                                  HasSubstr("Settings → Account → Credentials save method → \"Save as a regular "
                                            "file\", which keeps the sign-in in the account file.")),
                            HasSubstr("the sign-in of Rowan could not be stored."),
                            HasSubstr("「設定」→「帳號」→「認證資料儲存方式」→「儲存為一般檔案」")));
    EXPECT_EQ(read_file(file), before);

    // The player asked for it, so the account goes, and the tokens that stay behind are named.
    EXPECT_TRUE(accounts.remove_account(player.id) && accounts.save());
    EXPECT_THAT(app.ui().warnings(), ElementsAre(HasSubstr("could not be deleted from the system keyring")));
    keyring.start();
    EXPECT_THAT(keyring.secrets(), UnorderedElementsAre(player.access_token(), player.refresh_token()));
}

} // namespace
} // namespace brackwood
