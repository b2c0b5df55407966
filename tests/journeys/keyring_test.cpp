#include "support/expect.hpp"
#include "support/keyring.hpp"
#include "support/playable_game.hpp"
#include "support/running_launcher.hpp"
#include "support/spyglass.hpp"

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

} // namespace
} // namespace brackwood
