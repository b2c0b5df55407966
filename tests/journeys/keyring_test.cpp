#include "core_lib/constant.hpp"
#include "core_lib/game/authentication.hpp"
#include "support/expect.hpp"
#include "support/keyring.hpp"
#include "support/playable_game.hpp"
#include "support/running_launcher.hpp"
#include "support/spyglass.hpp"

#include <csignal>
#include <iostream>
#include <thread>

namespace brackwood {
namespace {

/// The player's keyring goes away under the running program, which has to say so and lose nothing.
class KeyringJourney : public testing::Test, protected GameServices {
protected:
    KeyringJourney()
    {
        publish({.id = "1.21"});
        write_english_settings(work_dir.path());
        // With the tokens in the file, which the first start moves into the keyring.
        write_accounts_file(work_dir.path(), {player.account()});
    }

    void create_profile() const
    {
        screen.click("Create Profile", "PageButton");
        screen.find("1.21", "item");
        screen.click("Create Profile", "QPushButton");
        display.press("Create Profile", "Return");
        display.press(screen.find("successfully created.", "Label").window, "Return");
    }

    void press_launch() const
    {
        screen.click("Launch Profile", "PageButton");
        screen.click("Launch Game", "QPushButton");
    }

    /// Answers the message box that says it.
    void expect_told(const std::string& text) const
    {
        const auto told = screen.find(text, "Label");
        EXPECT_THAT(told.text, AllOf(HasSubstr("Rowan"), HasSubstr("The account is kept as it is."),
                                     Not(HasSubstr("sign in")), Not(HasSubstr(TOKEN_MARK))));
        display.press(told.window, "Return");
    }

    /// Answers each box that says what `told` does: one for each of the start's two loads, for the account page as
    /// it is built and as asked, and none for a retry of theirs.
    void answer_outage_boxes(const Sight& told) const
    {
        const auto window_free = [&] {
            return std::ranges::any_of(screen.look(),
                                       [](const Sight& sight) { return trim(sight.text) == "Accounts"; });
        };
        for (int boxes = 0; !wait_until(window_free, 2s); ++boxes) {
            ASSERT_LT(boxes, 2);
            display.press(screen.find(told.text, "Label").window, "Return");
        }
    }

    void play() const
    {
        fs::remove(GameReport::file_in(work_dir / "game"));
        press_launch();
        EXPECT_EQ(GameReport::await(work_dir / "game").option("--accessToken"), player.access_token());
        display.close(screen.find("\ndone", "Edit").window);
    }

    FakePlayer player;
    Keyring keyring;
    TempDir work_dir;
    VirtualDisplay display;
    Spyglass screen{work_dir.path(), display};
};

TEST_F(KeyringJourney, ALaunchWhileItIsLockedOrKilledSaysSoAndTheNextOneOnceItIsBackGoesAhead)
{
    const LauncherSetup setup{.work_dir = work_dir.path(), .display = &display};
    {
        const RunningLauncher launcher(setup);
        create_profile();
        keyring.lock();
        press_launch();
        expect_told("The system keyring could not be reached or is locked");
        keyring.unlock();
        play();

        keyring.kill();
        press_launch();
        expect_told("The system keyring could not be reached or is locked");
        keyring.start();
        play();
        EXPECT_EQ(launcher.close(), 0);
    }
    EXPECT_THAT(keyring.secrets(), UnorderedElementsAre(player.access_token(), player.refresh_token()));
    EXPECT_FALSE(contains_text(read_file(work_dir / "accounts.json"), TOKEN_MARK));

    const RunningLauncher launcher(setup);
    play();
    EXPECT_EQ(launcher.close(), 0);
}

/// What comes of a start while the keyring hangs, with the tokens in the file still to move into it.
struct HangingStartCase {
    const char* name;
    void (Keyring::*hang)();
    void (Keyring::*mend)();
    enum class Then { Signal, CloseWindow, Mend } then;
    int signal = SIGTERM;
};

using enum HangingStartCase::Then;
constexpr HangingStartCase HANGING_START_CASES[]{
    {"frozen, left running while it comes back", &Keyring::freeze, &Keyring::thaw, Mend},
    {"frozen, terminated", &Keyring::freeze, &Keyring::thaw, Signal},
    {"frozen, closed", &Keyring::freeze, &Keyring::thaw, CloseWindow},
    // The bus answers its Ping, so only the service's own silence tells it from one busy with a prompt.
    {"answering only Ping, left running while the real one takes its place", &Keyring::silence, &Keyring::start, Mend},
    {"answering only Ping, terminated", &Keyring::silence, &Keyring::start, Signal, SIGTERM},
    {"answering only Ping, interrupted", &Keyring::silence, &Keyring::start, Signal, SIGINT},
    {"answering only Ping, hung up on", &Keyring::silence, &Keyring::start, Signal, SIGHUP},
};

/// The start goes on without the tokens, as when the keyring is out, and the move waits: for the keyring to answer
/// again, or for the next start once the launcher has been asked to end.
TEST_F(KeyringJourney, AStartWhileItHangsShowsTheWindowEndsWhenAskedAndMovesTheTokensOnceItAnswers)
{
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;
    const LauncherSetup setup{.work_dir = work_dir.path(), .display = &display};
    const auto file_before = read_file(work_dir / "accounts.json");
    const auto moved = [&] {
        return !contains_text(read_file(work_dir / "accounts.json"), TOKEN_MARK) &&
               testing::Matches(UnorderedElementsAre(player.access_token(), player.refresh_token()))(keyring.secrets());
    };
    bool has_profile = false;
    for (const auto& run : HANGING_START_CASES) {
        write_file(work_dir / "accounts.json", file_before);
        keyring.clear();
        (keyring.*run.hang)();
        const auto started = Clock::now();
        std::optional<RunningLauncher> launcher(setup);
        ASSERT_TRUE(display.wait_for(RunningLauncher::WINDOW)) << run.name;
        const Seconds to_window = Clock::now() - started;
        std::cout << run.name << ": window " << to_window.count() << " s after the start" << std::endl;
        EXPECT_LT(to_window, 5s) << run.name;
        // The plugins are loaded by now, or nothing could be seen.
        const auto told = screen.find("the tokens could not be moved between it and the account file", "Label");
        EXPECT_THAT(told.text, Not(HasSubstr(TOKEN_MARK))) << run.name;

        std::this_thread::sleep_until(started + 5s);
        if (run.then == Mend) {
            (keyring.*run.mend)();
            const auto back = Clock::now();
            ASSERT_TRUE(wait_until(moved, 30s)) << run.name;
            const Seconds to_move = Clock::now() - back;
            std::cout << run.name << ": moved " << to_move.count() << " s after it was back" << std::endl;
            EXPECT_LT(to_move, 10s) << run.name;
            answer_outage_boxes(told);
            // Loaded as at any start.
            screen.click("Accounts", "PageButton");
            screen.find("Rowan", "Label");
            if (!std::exchange(has_profile, true))
                create_profile();
            play();
        } else if (run.then == CloseWindow) {
            answer_outage_boxes(told); // Their modal boxes keep the window from closing.
        }

        const auto asked = Clock::now();
        if (run.then == CloseWindow)
            display.close(RunningLauncher::WINDOW);
        else
            ::kill(static_cast<pid_t>(launcher->process().pid()), run.signal);
        EXPECT_EQ(launcher->wait_for_exit(), 0) << run.name;
        const Seconds to_exit = Clock::now() - asked;
        std::cout << run.name << ": ended " << to_exit.count() << " s after it was asked" << std::endl;
        EXPECT_LT(to_exit, 3s) << run.name;
        EXPECT_THAT(launcher->output(), Not(HasSubstr(TOKEN_MARK))) << run.name;
        launcher.reset();
        if (run.then == Mend)
            continue;

        (keyring.*run.mend)();
        EXPECT_EQ(read_file(work_dir / "accounts.json"), file_before) << run.name;
        launcher.emplace(setup);
        EXPECT_TRUE(wait_until(moved)) << run.name;
        EXPECT_EQ(launcher->close(), 0) << run.name;
    }
}

/// How a player's run goes on once the tokens that a refresh renewed are held in memory.
struct HeldTokensCase {
    const char* name;
    void (Keyring::*fail)();
    void (Keyring::*mend)();
    /// What the keyring does until the launcher has ended.
    enum class Meanwhile { ComesBack, StaysOut, Hangs } meanwhile;
    enum class Quit { Stays, WindowClosed, Terminated } quit;
    const char* language;
    /// Of what the warning says, in its language.
    const char* promise;
};

constexpr const char* PROMISE_EN =
    "the launcher stores it within seconds of the keyring coming back, and tries once more as it closes.";
constexpr const char* PROMISE_ZH = "金鑰圈恢復後，啟動器會在幾秒內將它儲存，並在關閉時再試一次。";

using enum HeldTokensCase::Meanwhile;
using enum HeldTokensCase::Quit;
const HeldTokensCase HELD_TOKENS_CASES[]{
    {"killed, left running", &Keyring::kill, &Keyring::start, ComesBack, Stays, "en", PROMISE_EN},
    {"locked, left running", &Keyring::lock, &Keyring::unlock, ComesBack, Stays, "zh-TW", PROMISE_ZH},
    // A second after the keyring is back, which is before the first retry.
    {"killed, closed when back", &Keyring::kill, &Keyring::start, ComesBack, WindowClosed, "zh-TW", PROMISE_ZH},
    {"locked, terminated when back", &Keyring::lock, &Keyring::unlock, ComesBack, Terminated, "en", PROMISE_EN},
    {"killed, closed while out", &Keyring::kill, &Keyring::start, StaysOut, WindowClosed, "en", PROMISE_EN},
    // Even the question whether it is locked goes unanswered.
    {"locked, terminated while it hangs", &Keyring::lock, &Keyring::unlock, Hangs, Terminated, "en", PROMISE_EN},
    // The store of the renewal is what hangs.
    {"hanging, closed", &Keyring::freeze, &Keyring::thaw, StaysOut, WindowClosed, "en", PROMISE_EN},
    {"hanging, terminated", &Keyring::freeze, &Keyring::thaw, StaysOut, Terminated, "zh-TW", PROMISE_ZH},
    {"answering only Ping, terminated", &Keyring::silence, &Keyring::start, StaysOut, Terminated, "en", PROMISE_EN},
};

/// The refresh at a start, of a token that has expired, meets a keyring that has just failed.
class HeldTokensJourney : public KeyringJourney {
protected:
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;

    HeldTokensJourney() { services.rotate_refresh_tokens(); }

    /// By the time the stalled last step of the refresh is let go, the service has replaced the refresh token.
    /// Answers what the player is told.
    Sight renew_while_it_fails(const HeldTokensCase& run, std::optional<RunningLauncher>& launcher)
    {
        write_file(work_dir / "data" / "settings.toml", fmt::format("[general]\nlanguage = \"{}\"\n", run.language));
        Account expired = rowan.account();
        expired.access_token_expires_at = expiry_text(utc_now() - 1h);
        write_accounts_file(work_dir.path(), {expired});
        stand_in.disturb(
            MINECRAFT_LOGIN_URL, [](Reply& reply) { reply.stall = true; }, 1);
        const auto logins = stand_in.count(MINECRAFT_LOGIN_URL);
        launcher.emplace(LauncherSetup{.work_dir = work_dir.path(), .display = &display});
        EXPECT_TRUE(wait_until([&] { return stand_in.count(MINECRAFT_LOGIN_URL) > logins; })) << run.name;
        EXPECT_TRUE(stored(0)) << run.name << ": the start moved the tokens into the keyring.";
        (keyring.*run.fail)();
        stand_in.release_stalled();
        return screen.find(run.promise, "Label");
    }

    Seconds quit(const RunningLauncher& launcher, HeldTokensCase::Quit how) const
    {
        const auto asked = Clock::now();
        if (how == Terminated)
            ::kill(static_cast<pid_t>(launcher.process().pid()), SIGTERM);
        else
            display.close(RunningLauncher::WINDOW);
        EXPECT_EQ(launcher.wait_for_exit(), 0);
        return Clock::now() - asked;
    }

    /// As time passes between two starts, and with whatever else the file holds by then.
    void expire_in_file() const
    {
        auto accounts = account_document::read_account_file(work_dir / "accounts.json");
        account_document::set_record_field(account_document::get_account(accounts, rowan.id),
                                           &Account::access_token_expires_at, expiry_text(utc_now() - 1h));
        write_file(work_dir / "accounts.json", dump_json(accounts));
    }

    bool stored(int generation) const
    {
        return keyring.token(rowan.id, ACCESS_TOKEN_KEYWORD) == rowan.access_token(generation) &&
               keyring.token(rowan.id, REFRESH_TOKEN_KEYWORD) == rowan.refresh_token(generation);
    }

    /// Someone new for each case, so that no case finds the tokens of another in the keyring, or at the service.
    void next_player(int row)
    {
        rowan = {.id = fmt::format("0f3c9a52d1e84b6fa7c2905b1d6e4a{:02}", row)};
        services.add_player(rowan);
    }

    FakeSignIn services{stand_in};
    FakePlayer rowan;
};

TEST_F(HeldTokensJourney, AreInTheKeyringSecondsAfterItIsBackOrOnceTheLauncherHasQuitAndTheNextStartRenewsWithThem)
{
    int row = 0;
    for (const auto& run : HELD_TOKENS_CASES) {
        next_player(row++);
        std::optional<RunningLauncher> launcher;
        const auto told = renew_while_it_fails(run, launcher);
        EXPECT_THAT(told.text, AllOf(HasSubstr("Rowan"), Not(HasSubstr(TOKEN_MARK)))) << run.name;
        // A player who has walked away leaves the box open.
        if (run.quit != Terminated)
            display.press(told.window, "Return");
        const auto file_while_held = read_file(work_dir / "accounts.json");

        if (run.meanwhile == ComesBack) {
            (keyring.*run.mend)();
            const auto back = Clock::now();
            if (run.quit == Stays) {
                ASSERT_TRUE(wait_until([&] { return stored(1); }, 30s)) << run.name;
                const Seconds taken = Clock::now() - back;
                std::cout << run.name << ": in the keyring " << taken.count() << " s after it was back" << std::endl;
                EXPECT_LT(taken, 7s) << run.name;
            } else {
                std::this_thread::sleep_until(back + 1s);
                EXPECT_TRUE(stored(0)) << run.name << ": so the quit, and no retry, is what stores them.";
            }
        } else if (run.meanwhile == Hangs) {
            keyring.freeze();
        }

        if (run.quit == Stays) {
            EXPECT_EQ(launcher->close(), 0) << run.name;
        } else {
            const auto taken = quit(*launcher, run.quit);
            std::cout << run.name << ": quit in " << taken.count() << " s" << std::endl;
            // A second for the keyring, and two for the workers that it holds up.
            EXPECT_LT(taken, 4s) << run.name;
        }
        EXPECT_THAT(launcher->output(), Not(HasSubstr(TOKEN_MARK))) << run.name;
        launcher.reset();

        if (run.meanwhile != ComesBack) {
            // What the keyring and the file held stays as it was; only the renewal is gone with the process.
            if (run.meanwhile == Hangs)
                keyring.thaw();
            (keyring.*run.mend)();
            EXPECT_TRUE(stored(0)) << run.name;
            EXPECT_EQ(read_file(work_dir / "accounts.json"), file_while_held) << run.name;
            continue;
        }
        EXPECT_TRUE(stored(1)) << run.name;
        const auto file = read_file(work_dir / "accounts.json");
        EXPECT_FALSE(contains_text(file, TOKEN_MARK)) << run.name;
        EXPECT_NE(file, file_while_held) << run.name << ": the renewed expiry is saved.";

        // The service takes only the newest refresh token.
        expire_in_file();
        const RunningLauncher next(LauncherSetup{.work_dir = work_dir.path(), .display = &display});
        EXPECT_TRUE(wait_until([&] { return stored(2); }, 30s)) << run.name;
        EXPECT_EQ(next.close(), 0) << run.name;
    }
}

} // namespace
} // namespace brackwood
