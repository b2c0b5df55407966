#include "core_lib/game/authentication.hpp"
#include "manager/accounts/account_manager.hpp"
#include "support/expect.hpp"
#include "support/keyring.hpp"
#include "support/playable_game.hpp"

namespace brackwood {
namespace {

/// Before the game, so that the player's tokens go into it.
struct RealKeyring {
    Keyring keyring;
};

/// The two ways in which the tokens become unreachable while they stay intact.
struct Outage {
    const char* name;
    void (Keyring::*begin)();
    void (Keyring::*end)();
};

constexpr Outage OUTAGES[]{{"locked", &Keyring::lock, &Keyring::unlock}, {"killed", &Keyring::kill, &Keyring::start}};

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
            const auto result = launch(profile);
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

TEST_F(KeyringOutage, DuringARefreshTheRenewedTokensAreHeldAndLaunchWhileTheOldOnesStay)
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
                    ElementsAre(AllOf(tells_the_store_is_out_of_reach(), HasSubstr("held until the launcher closes"))))
            << outage.name;
        EXPECT_EQ(accounts.get_launch_account()->access_token, player.access_token(generation)) << outage.name;

        // The launch renews once more, since the account's expiry is as it was, and holds those tokens in turn.
        EXPECT_EQ(play(profile).option("--accessToken"), player.access_token(++generation)) << outage.name;
        EXPECT_EQ(app.ui().warnings().size(), 1) << outage.name;
        EXPECT_EQ(read_file(file), before) << outage.name;
        EXPECT_THAT(app.ui().errors(), IsEmpty()) << outage.name;

        (keyring.*outage.end)();
        expect_intact(generation - 2, before, outage.name);
        // Back in reach, the next check stores what it renews, however far off the account's expiry is.
        ASSERT_TRUE(accounts.update_account(player.id, {.access_token_expires_at = expiry_text(utc_now() + 24h)}));
        const auto logins_before_the_next = stand_in.count(MINECRAFT_LOGIN_URL);
        ASSERT_TRUE(accounts.refresh_expiring_tokens());
        ASSERT_TRUE(wait_until(
            [&] { return keyring.token(player.id, ACCESS_TOKEN_KEYWORD) == player.access_token(generation + 1); }));
        EXPECT_EQ(stand_in.count(MINECRAFT_LOGIN_URL), logins_before_the_next + 1);
        ++generation;
        app.ui().clear();
    }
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
    EXPECT_THAT(app.ui().errors(),
                ElementsAre(HasSubstr("the sign-in of Noor could not be stored. Nothing was changed."),
                            HasSubstr("the sign-in of Rowan could not be stored.")));
    EXPECT_EQ(read_file(file), before);

    // The player asked for it, so the account goes, and the tokens that stay behind are named.
    EXPECT_TRUE(accounts.remove_account(player.id) && accounts.save());
    EXPECT_THAT(app.ui().warnings(), ElementsAre(HasSubstr("could not be deleted from the system keyring")));
    keyring.start();
    EXPECT_THAT(keyring.secrets(), UnorderedElementsAre(player.access_token(), player.refresh_token()));
}

} // namespace
} // namespace brackwood
