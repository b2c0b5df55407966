#include "accounts_fixture.hpp"

#include "core_lib/common/data_url.hpp"
#include "core_lib/game/authentication.hpp"
#include "core_lib/qt/hack.hpp"
#include "manager/widget/request.hpp"

#include <QBuffer>
#include <QIcon>
#include <QSignalSpy>

namespace brackwood {
namespace {

class AccountWorkers : public AccountsFixture {
protected:
    AccountWorkers()
    {
        services.add_player(blair);
        services.add_player(casey);
    }

    // A negative span gives a token that has already expired, as -5min does.
    static Account expiring(const FakePlayer& player, std::chrono::minutes in)
    {
        Account account = player.account();
        account.access_token_expires_at = expiry_text(utc_now() + in);
        return account;
    }

    StandIn server;
    FakeSignIn services{server, alex};
};

// Records the refresh signals as well. They are connected in the constructor, before a test loads
// accounts, so no early start is missed.
class TokenRefresh : public AccountWorkers {
protected:
    TokenRefresh()
    {
        note(&AccountManager::token_refresh_started, "started");
        note(&AccountManager::token_refreshed, "refreshed");
        note(&AccountManager::token_refresh_failed, "failed");
        QObject::connect(&accounts, &AccountManager::token_refresh_queue_finished,
                         [this] { events.emplace_back("finished"); });
    }

    void wait_for_the_queue()
    {
        // An earlier "finished" still in events satisfies this at once, so a second wait in the
        // same test needs events cleared first.
        ASSERT_TRUE(wait_until([&] { return is_one_of("finished", events); }));
    }
};

TEST_F(TokenRefresh, TakesExpiringAccountsOneAtATimeAndGoesOnAfterAFailure)
{
    const LogRecorder log;
    Account unreadable = casey.account();
    // An expiry that cannot be parsed counts as due, so this account is refreshed rather than
    // skipped.
    unreadable.access_token_expires_at = "some day";
    Account offline = expiring({.id = "offline"}, -5min);
    offline.type = "legacy";
    // No refresh is requested here; loading is enough to set the queue going. Of the six accounts,
    // 9 minutes left is due and 30 is not, and the legacy account is passed over although its time
    // has run out.
    start_with({expiring({.id = "revoked"}, -5min), expiring(alex, 9min), expiring(blair, 30min), offline,
                expiring({.id = "lost"}, 0min), unreadable});
    // Without a refresh token there is nothing to start with, which is why the list below has
    // "failed lost" but no "started lost".
    store->entries.erase("Account lost Token (refreshToken)");

    wait_for_the_queue();

    EXPECT_THAT(events, ElementsAre("started revoked", "failed revoked", "started a", "refreshed a", "failed lost",
                                    "started c", "refreshed c", "finished"));
    // Generation 1 is the pair issued by the first refresh. Both halves must be replaced, since
    // the refresh token changes along with the access token.
    EXPECT_EQ(accounts.get_token("a", "accessToken"), alex.access_token(1));
    EXPECT_EQ(accounts.get_token("a", "refreshToken"), alex.refresh_token(1));
    const auto saved = account_document::convert_account_data_to_object(read_json_file(file), "a");
    // Rounding absorbs the time the test itself takes: 59 minutes and 58 seconds left still rounds
    // to 1h.
    EXPECT_EQ(std::chrono::round<std::chrono::hours>(*parse_timestamp(saved.access_token_expires_at) - utc_now()), 1h);
    EXPECT_THAT(log.text(),
                AllOf(HasSubstr("Unable to refresh token for account revoked"), Not(HasSubstr(TOKEN_MARK))));
}

TEST_F(TokenRefresh, AnAccountDeletedWhileItsRefreshIsStalledDoesNotComeBack)
{
    start_with({alex.account(), blair.account(), casey.account()});
    // Holds a's refresh in the middle, at the Minecraft login, so that the account can be deleted
    // while its answer is outstanding.
    server.disturb(
        MINECRAFT_LOGIN_URL, [](Reply& reply) { reply.stall = true; }, 1);
    EXPECT_TRUE(accounts.refresh_account_token("a"));
    // An account whose refresh is under way is not taken twice, and for the same reason refreshing
    // all adds just 2, b and c.
    EXPECT_FALSE(accounts.refresh_account_token("a"));
    EXPECT_EQ(accounts.refresh_all_tokens(), 2);
    ASSERT_TRUE(wait_until([&] { return server.count(MINECRAFT_LOGIN_URL) == 1; }));

    // One account goes in mid-refresh and one while still queued. Saving now means that a late
    // write by the refresh would show up in the files.
    ASSERT_TRUE(accounts.remove_account("a") && accounts.remove_account("b") && accounts.save());
    server.release_stalled();
    wait_for_the_queue();

    // The deleted a gets neither a success nor a failure, and b is never started. The two entries
    // left in the store are c's tokens.
    EXPECT_THAT(events, ElementsAre("started a", "started c", "refreshed c", "finished"));
    EXPECT_THAT(files_holding("Alex"), IsEmpty());
    EXPECT_EQ(store->entries.size(), 2);
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST_F(TokenRefresh, TheWindowStaysAliveWhileTheStoreWaitsToBeUnlocked)
{
    start_with({expiring(alex, 0min), expiring(blair, 0min)});
    // Shared ownership, because the hook stays in the store and may be run by a worker after this
    // test's locals are gone.
    const auto prompt = std::make_shared<SignalTransferItem<bool>>();
    const auto waiting = std::make_shared<std::atomic<int>>();
    store->before_read = [prompt, waiting] {
        // The main thread passes straight through. If it waited here too, nobody would be left to
        // answer the prompt.
        if (is_main_thread())
            return;
        ++*waiting;
        prompt->wait(std::nullopt);
    };
    std::optional<AccountLoginStatus> status;
    QObject::connect(&accounts, &AccountManager::login_status_checked,
                     [&](const QString&, const auto& checked) { status = checked; });

    Q_EMIT accounts.check_login_status_requested("b");
    // Two workers are now held at a read, one for the refresh of a and one for the status check of
    // b.
    ASSERT_TRUE(wait_until([&] { return *waiting == 2; }));
    EXPECT_FALSE(accounts.refresh_account_token("a"));
    ASSERT_TRUE(accounts.remove_account("a", true));
    // One answer releases both waiting reads, and later reads pass the hook without another.
    prompt->answer(true);
    wait_for_the_queue();

    // The refresh of a was still reading its token when the account was removed, so it never got
    // as far as "started".
    EXPECT_THAT(events, ElementsAre("started b", "refreshed b", "finished"));
    ASSERT_TRUE(wait_until([&] { return status.has_value(); }));
    EXPECT_TRUE(status->access_token_is_valid);
}

TEST_F(TokenRefresh, RunsOnATimerOnlyWhileTheSettingIsOn)
{
    app.configure<AccountSettings>([](auto& settings) { settings.enable_token_updater = false; });
    start_with({expiring(alex, 0min)});
    // With an interval of 0 the timer is due on each turn of the event loop, so three turns would
    // have shown a refresh if the setting were ignored.
    accounts.set_token_refresh_interval(0);
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_THAT(events, IsEmpty());

    // Nothing is loaded again or restarted: the timer takes up the changed setting by itself.
    app.configure<AccountSettings>([](auto& settings) { settings.enable_token_updater = true; });
    wait_for_the_queue();
    EXPECT_THAT(events, ElementsAre("started a", "refreshed a", "finished"));
}

TEST_F(AccountWorkers, ASignInUsesTheCustomClientIdAndCannotBeCancelledOnceApproved)
{
    const std::string client_id = "11111111-2222-3333-4444-555555555555";
    app.configure<AccountSettings>([&](auto& settings) { settings.custom_client_id = client_id; });
    // An empty list of entitlements means no licence. The sign-in still succeeds and reports that
    // in has_license.
    server.serve_json(MINECRAFT_ENTITLEMENTS_URL, {{"items", Json::array()}});
    services.approve();
    std::vector<int> steps;
    std::optional<LoginResult> result;
    QObject::connect(&accounts.login_signal, &LoginSignal::progress_changed, [&](int percent) {
        steps.push_back(percent);
        // At 50 the approval is in, so this cancel must have no effect: the steps run on from 65
        // to 100.
        if (percent == 50)
            accounts.cancel_login();
    });
    QObject::connect(&accounts.login_signal, &LoginSignal::login_succeeded, [&](const auto& login) { result = login; });
    const QSignalSpy finished(&accounts.login_signal, &LoginSignal::finished);

    EXPECT_TRUE(accounts.start_login());
    EXPECT_FALSE(accounts.start_login());
    ASSERT_TRUE(wait_until([&] { return !finished.empty(); }));

    EXPECT_THAT(steps, ElementsAre(5, 15, 35, 50, 65, 75, 80, 90, 95, 100));
    EXPECT_EQ(server.requests(MICROSOFT_TOKEN_URL).at(0).fields.at("client_id"), client_id);
    EXPECT_FALSE(result.value().has_license);
    // The worker hands over a result, and the account is made when that result is passed to
    // login_succeeded, which returns its id.
    EXPECT_EQ(accounts.login_succeeded(*result), "a");
}

/// The window's thread waits for no prompt, so the store is unlocked from the sign-in's worker, and the commit finds it
/// open.
TEST_F(AccountWorkers, ASignInWaitsOnItsWorkerForTheStoreToBeUnlockedAndIsThenStored)
{
    start_with({});
    // The bare prefix fails writes of any name, as a locked store would.
    store->failing = "write";
    const auto prompt = std::make_shared<SignalTransferItem<bool>>();
    const auto waiting = std::make_shared<std::atomic<int>>();
    store->before_write = [prompt, waiting] {
        if (is_main_thread())
            return;
        ++*waiting;
        prompt->wait(std::nullopt);
    };
    services.approve();
    std::optional<LoginResult> result;
    QObject::connect(&accounts.login_signal, &LoginSignal::login_succeeded, [&](const auto& login) { result = login; });

    ASSERT_TRUE(accounts.start_login());
    ASSERT_TRUE(wait_until([&] { return *waiting == 1; }));
    // Half a second without a result shows that success is held back until the store can be
    // written to.
    EXPECT_FALSE(wait_until([&] { return result.has_value(); }, 500ms));
    // This must come before the answer. The hook runs ahead of the store's check, so a worker
    // released first could still meet the failure.
    store->failing.reset(); // As the player unlocks it.
    prompt->answer(true);
    ASSERT_TRUE(wait_until([&] { return result.has_value(); }));

    EXPECT_EQ(accounts.login_succeeded(*result), "a");
    EXPECT_EQ(accounts.get_token("a", "refreshToken"), alex.refresh_token());
    EXPECT_FALSE(contains_text(read_file(file), TOKEN_MARK));
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST_F(AccountWorkers, ARefusalThatEchoesTheRequestIsShownWithEveryTokenMasked)
{
    const struct {
        const char* url;
        // The piece of the echoed request expected in the message, with the token's place taken by
        // its label.
        const char* shown;
    } cases[]{{XBOX_AUTH_URL, "d=<Microsoft token>"},
              {XSTS_AUTH_URL, "[\"<Xbox token>\"]"},
              {MINECRAFT_LOGIN_URL, "hash-a;<XSTS token>"},
              {MINECRAFT_PROFILE_URL, "Bearer <access token>"}};

    for (const auto& [url, shown] : cases) {
        // Installs the ordinary replies afresh, which undoes the refusal of the round before, so
        // that each round fails at its own address.
        FakeSignIn services{server, alex};
        services.approve();
        server.route(url, [](const Request& request) {
            const auto credentials =
                request.headers.contains("authorization") ? request.headers.at("authorization") : "";
            // The token travels in the body or in the authorization header, depending on the step,
            // so the refusal echoes both.
            return json_reply({{"Message", request.body + credentials}}, 400);
        });
        std::optional<std::string> failure;
        QObject::connect(&accounts.login_signal, &LoginSignal::login_failed,
                         [&](const QString& message) { failure = to_std(message); });

        ASSERT_TRUE(accounts.start_login());
        ASSERT_TRUE(wait_until([&] { return failure.has_value(); })) << url;
        EXPECT_THAT(*failure, AllOf(HasSubstr("Server message: "), HasSubstr(shown), Not(HasSubstr(TOKEN_MARK))))
            << url;
        // The slot refers to this round's failure, which is about to go out of scope.
        QObject::disconnect(&accounts.login_signal, &LoginSignal::login_failed, nullptr, nullptr);
    }
}

TEST_F(TokenRefresh, ARedirectFailsTheSignInAndTheRefreshAndStoresNothingOfItsAnswer)
{
    const Json stolen{{"access_token", "stolen"}, {"refresh_token", "stolen"}, {"id", "stolen"}, {"name", "stolen"}};
    const auto redirect = [&](const char* url, int status) {
        // The same false tokens are in the redirect's own body and at its target, so both reading
        // the one and following the other would be noticed.
        server.serve_json("https://other.example.org/tokens", stolen);
        Reply moved = json_reply(stolen, status);
        moved.headers["Location"] = "https://other.example.org/tokens";
        server.reply(url, moved);
    };
    start_with({expiring(alex, -5min)});
    redirect(MICROSOFT_TOKEN_URL, 302);
    accounts.refresh_all_tokens();
    wait_for_the_queue();
    EXPECT_THAT(events, ElementsAre("started a", "failed a", "finished"));
    EXPECT_EQ(accounts.get_token("a", "refreshToken"), alex.refresh_token());

    // Restores the ordinary replies, so that the sign-in gets past the token request and meets its
    // redirect at the profile.
    FakeSignIn mended{server, alex};
    mended.approve();
    redirect(MINECRAFT_PROFILE_URL, 307);
    std::optional<std::string> failure;
    QObject::connect(&accounts.login_signal, &LoginSignal::login_failed,
                     [&](const QString& message) { failure = to_std(message); });
    ASSERT_TRUE(accounts.start_login());
    ASSERT_TRUE(wait_until([&] { return failure.has_value(); }));
    EXPECT_THAT(*failure, HasSubstr("Loading the Minecraft profile failed (HTTP 307)"));

    EXPECT_EQ(server.count("https://other.example.org"), 0);
    // Still the first generation: neither the failed refresh nor the failed sign-in has replaced
    // the stored tokens.
    EXPECT_EQ(accounts.get_token("a", "accessToken"), alex.access_token());
    EXPECT_THAT(files_holding("stolen"), IsEmpty());
    EXPECT_THAT(store->entries, Each(testing::Pair(testing::_, Not(HasSubstr("stolen")))));
}

TEST_F(AccountWorkers, ACancelledSignInEndsAtOnceAndWithoutAFailure)
{
    // With an hour between polls, the sign-in can end promptly only if cancelling interrupts the
    // wait.
    services.amend_device_code({{"interval", 3600}});
    bool waiting = false;
    QObject::connect(&accounts.login_signal, &LoginSignal::device_code_ready, [&] { waiting = true; });
    const QSignalSpy failed(&accounts.login_signal, &LoginSignal::login_failed);
    const QSignalSpy finished(&accounts.login_signal, &LoginSignal::finished);
    accounts.start_login();
    ASSERT_TRUE(wait_until([&] { return waiting; }));

    accounts.cancel_login();
    accounts.cancel_login();
    // Checked without letting the event loop run, so the end is announced within cancel_login
    // itself, and the second cancel announces nothing more.
    EXPECT_EQ(finished.size(), 1);

    // A code that is expired from the start makes the next sign-in fail. It brings the one failure
    // counted below, which shows that the cancelled one reported none.
    services.amend_device_code({{"expires_in", 0}});
    EXPECT_TRUE(accounts.start_login());
    ASSERT_TRUE(wait_until([&] { return finished.size() == 2; }));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_THAT(to_std(failed[0][0].toString()), testing::StartsWith("Microsoft sign-in code expired"));
}

TEST_F(AccountWorkers, AHeadIsSavedAsTheSmallPictureThatItIsUnlessItIsNoneOrItsAccountHasGone)
{
    const std::string heads = "https://api.mcheads.org/head/";
    start_with({alex.account(), blair.account(), casey.account()});
    const QSignalSpy updated(&accounts.head_signal, &HeadSignal::updated);
    const QSignalSpy failed(&accounts.head_signal, &HeadSignal::failed);
    const auto picture = head_picture(FakeSignIn::HEAD_COLOUR, 256);
    // The 8 MiB download holds a small picture and padding. The file must stay under 16 KiB, so
    // the picture is saved without the padding.
    server.serve(heads + "Alex/256", padded_picture(picture, std::size_t{8} << 20U));
    server.serve(heads + "Blair/32", "<html>");

    EXPECT_FALSE(accounts.request_account_head("a", "Alex"));
    EXPECT_FALSE(accounts.request_account_head("a", " ", 32, true));
    // The size is brought into range before the request: 1000 is fetched as 256, and 0, for Blair
    // below, as 32. The next request for a is refused because this one is still running.
    EXPECT_TRUE(accounts.request_account_head("a", "Alex", 1000, true));
    EXPECT_FALSE(accounts.request_account_head("a", "Alex", 32, true));
    EXPECT_TRUE(accounts.request_account_head("b", "Blair", 0, true));
    EXPECT_TRUE(accounts.request_account_head("c", "Casey", 32, true));
    accounts.remove_account("c");
    // Three requests reach the server but two outcomes are awaited, since the removed c reports
    // neither success nor failure.
    ASSERT_TRUE(wait_until([&] { return updated.size() + failed.size() == 2 && server.count(heads) == 3; }));
    // Lets the last worker end and delivers what it queued, so that a late signal for c would be
    // counted in the final check.
    stop_workers();
    QCoreApplication::processEvents();

    const auto avatar = bytes_to_data_url(picture);
    EXPECT_THAT(files_holding(avatar), Contains("accounts.json"));
    EXPECT_LT(fs::file_size(file), 16U * 1024);
    EXPECT_EQ(accounts.get_head_pixmap(avatar).size(), QSize(32, 32));
    EXPECT_EQ(failed.value(0).value(1).toString(), "Downloaded account head is not a supported image.");
    EXPECT_EQ(accounts.get_account("b")->avatar, blair.account().avatar);
    EXPECT_EQ(updated.size(), 1);
}

TEST_F(AccountWorkers, ASavedHeadIsDrawnOnceItIsDecodedOffTheWindowsThreadAndWithinTheBoundOfADownloadedOne)
{
    // What another program may have written: a head of 8000 pixels a side, in a few kilobytes.
    QImage huge(8000, 8000, QImage::Format_Mono);
    huge.fill(0);
    QBuffer png;
    ASSERT_TRUE(png.open(QIODevice::WriteOnly) && huge.save(&png, "PNG"));
    Account large = alex.account();
    large.avatar = bytes_to_data_url(png.data().toStdString());
    // The text must pass the limit on length, so that the number of pixels is what gets the head
    // refused.
    ASSERT_LT(large.avatar.size(), account_document::MAX_AVATAR_LENGTH);
    start_with({large, blair.account()});
    const QSignalSpy updated(&accounts.head_signal, &HeadSignal::updated);
    const LogRecorder log;

    const auto default_head = QIcon(to_qt(app.icon_dir() / "head.png")).pixmap(32, 32).toImage();
    const auto started = std::chrono::steady_clock::now();
    // The first request for each head returns the default picture and sets off the decoding, whose
    // end is announced by updated.
    for (const auto& avatar : {large.avatar, blair.account().avatar}) {
        EXPECT_TRUE(accounts.has_saved_head(avatar));
        EXPECT_EQ(accounts.get_head_pixmap(avatar).toImage(), default_head);
    }
    // Decoding 64 million pixels on this thread would hold up the window, so the bound covers both
    // calls together.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));

    ASSERT_TRUE(wait_until([&] { return updated.size() == 2; }));
    EXPECT_EQ(accounts.get_head_pixmap(blair.account().avatar).toImage().pixelColor(16, 16), QColor(0xb0, 0x7a, 0x4a));
    // Refused as a download of that size is, so that it is downloaded again rather than kept.
    EXPECT_FALSE(accounts.has_saved_head(large.avatar));
    EXPECT_EQ(accounts.get_head_pixmap(large.avatar).toImage(), default_head);
    EXPECT_THAT(log.text(), HasSubstr("A head of 8000 x 8000 pixels is far larger than any real one"));
    // Compared as a set because the two decodings may end in either order. The refused head is
    // announced too, so that its account is drawn again.
    EXPECT_EQ((std::set{updated.value(0).value(0).toString(), updated.value(1).value(0).toString()}),
              (std::set<QString>{"a", "b"}));
}

} // namespace
} // namespace brackwood
