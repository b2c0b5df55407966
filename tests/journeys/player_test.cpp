/*
 * Follows one player through two runs of the built launcher on the same folder: sign-in, a Fabric
 * profile, a game, a plugin and a change of language, then a second start without the services.
 * The steps find their widgets by the text on the screen, which `says` translates, so `language`
 * has to change together with the launcher's. After both runs the tokens are looked for outside
 * the keyring. A separate test opens a page before the version list has arrived.
 */
#include "core_lib/game/profile_file.hpp"
#include "core_lib/game/version_list.hpp"
#include "support/fake_loaders.hpp"
#include "support/keyring.hpp"
#include "support/playable_game.hpp"
#include "support/python_session.hpp"
#include "support/running_launcher.hpp"
#include "support/spyglass.hpp"

namespace brackwood {
namespace {

// What `add_page` returns is registered as the clean-up, so the page goes when the plugin does.
constexpr const char* GREETER = R"py(
    from PyQt6.QtWidgets import QLabel

    def setup(context):
        context.on_cleanup(context.get_api("launcher.window.add_page")("greeter", "Greeter", QLabel("Hello from a plugin")))
)py";

/// A new player's first evening, and the next: the built program, driven by the mouse and the keyboard alone.
class PlayerJourney : public testing::Test, protected GameServices {
protected:
    // Everything is published before a launcher starts. `GameServices` is a base class, so its
    // `stand_in` exists before the members that are built on it.
    PlayerJourney()
    {
        publish({.id = "1.21"});
        loaders.publish_build({.game_version = "1.21", .build = "0.16.9", .stable = true});
        write_plugin(work_dir / "plugins", "greeter", GREETER, "name = 'Greeter'");
    }

    /// A text as the launcher shows it in its present language.
    std::string says(const QString& text, const TextValues& values = {}) const
    {
        return to_std(language.translate(text, values));
    }

    void press(const QString& button) const { screen.click(says(button), "QPushButton"); }
    void open_page(const QString& page) const { screen.click(says(page), "PageButton"); }

    // The box is found by the value that it shows now, so the caller has to know the present
    // choice as well as the new one.
    void choose(const std::string& shown, const std::string& wanted) const
    {
        screen.click(shown, "QComboBox");
        screen.click(wanted, "item");
    }

    void acknowledge(const std::string& message) const
    {
        // The key goes to the window in which the message was found, and so cannot land in another
        // one.
        display.press(screen.find(message, "Label").window, "Return");
    }

    void sign_in()
    {
        open_page("Accounts");
        press("Add Account");
        // The code on the screen shows that the launcher has asked for a sign-in; before that
        // there is nothing to approve.
        screen.find(FakeSignIn::USER_CODE);
        microsoft.approve();
        screen.find(player.name, "Label");
        screen.find(says("Current"), "Label");
    }

    void create_fabric_profile() const
    {
        open_page("Create Profile");
        choose(says("Don't Install"), "Fabric");
        // Once the build is on the screen, the loader's list has arrived and the profile can be
        // created with it.
        screen.find("0.16.9", "item");
        press("Create Profile");
        // The field already holds a suggested name, which ctrl+a selects so that typing replaces
        // it.
        const auto dialog = screen.find("Fabric 1.21", "QLineEdit").window;
        display.press(dialog, "ctrl+a");
        display.type(dialog, "Evening world");
        display.press(dialog, "Return");
        // The id in the message is not known here, so only the text behind its placeholder is
        // looked for: " successfully created." in English.
        const auto after_the_id = split(says("Profile {profile_id} successfully created."), '}').back();
        acknowledge(after_the_id);
    }

    void play() const
    {
        // Without this, the second evening would read the report that the first one left.
        fs::remove(GameReport::file_in(work_dir / "game"));
        open_page("Launch Profile");
        screen.find("Evening world");
        press("Launch Game");
        const auto game = GameReport::await(work_dir / "game");
        EXPECT_EQ(game.option("--loader"), "fabric");
        EXPECT_EQ(game.option("--accessToken"), player.access_token());

        const auto log = screen.find("\ndone", "Edit");
        // The game prints its arguments; in the log the token has to be replaced by this mark.
        EXPECT_THAT(log.text, HasSubstr("argument: <access token>"));
        display.close(log.window);
    }

    void enable_plugin() const
    {
        open_page("Settings");
        screen.click(says("Browse installed plugins"));
        acknowledge(says("Plugins can run code on your computer and access your files and account data. "
                         "Only enable plugins from sources you trust."));
        screen.click("Greeter");
        press("Enable plugin");
        screen.find(says("Disable plugin"));
        press("Close");
    }

    void switch_to_english()
    {
        screen.click(says("Language and launcher directories"));
        choose(says("Chinese (Traditional)"), says("English"));
        // The page bar still shows its old names at this point, so `language` is switched only
        // after this click.
        open_page("Home");
        language.set_language("en");
        acknowledge("To make all page apply new language.");
    }

    void expect_tokens_only_in_the_keyring(const RunningLauncher& launcher) const
    {
        EXPECT_THAT(keyring.secrets(), UnorderedElementsAre(player.access_token(), player.refresh_token()));
        EXPECT_THAT(launcher.output(), Not(HasSubstr(TOKEN_MARK)));
        // The game's report holds the token that it was given, so it has to go before the folder
        // is searched.
        fs::remove(GameReport::file_in(work_dir / "game"));
        for (const auto& name : files_under(work_dir.path()))
            EXPECT_FALSE(contains_text(read_file(work_dir / name), TOKEN_MARK)) << name;
    }

    FakePlayer player;
    FakeSignIn microsoft{stand_in, player};
    FakeLoaders loaders{stand_in};
    Keyring keyring;
    TempDir work_dir;
    VirtualDisplay display;
    Spyglass screen{work_dir.path(), display};
    // The launcher comes up in this language here, as nothing writes settings before its first
    // start.
    TranslationManager language{build_dir() / "resources/translations", "zh-TW"};
};

TEST_F(PlayerJourney, FromTheFirstStartToTheNextEverythingIsKept)
{
    const LauncherSetup setup{.work_dir = work_dir.path(), .arguments = {"--debug"}, .display = &display};
    {
        // The block ends the first launcher before the second starts on the same folder.
        const RunningLauncher launcher(setup);
        sign_in();
        create_fabric_profile();
        play();
        enable_plugin();
        switch_to_english();
        EXPECT_EQ(launcher.close(), 0);
        expect_tokens_only_in_the_keyring(launcher);
    }

    // From here on, the version, the loader and the sign-in can come only from what the first
    // evening stored.
    stand_in.set_offline(true);
    const RunningLauncher launcher(setup);
    open_page("Greeter");
    screen.find("Hello from a plugin");
    play();
    EXPECT_EQ(launcher.close(), 0);
    expect_tokens_only_in_the_keyring(launcher);
}

TEST(FirstStart, TheManageProfilesPageOffersTheVersionsThatArriveMeanwhile)
{
    StandIn stand_in;
    FakeVendor(stand_in).publish({.id = "1.21.1"});
    const TempDir work_dir;
    auto profiles = profile_document::get_profile_sample();
    profiles["profiles"]["evening"] = {{"name", "Evening"}, {"lastVersionId", "1.21.1"}, {"type", "custom"}};
    write_file(work_dir / "launcher_profiles.json", dump_json(profiles));
    write_english_settings(work_dir.path());
    const VirtualDisplay display;
    const Spyglass screen(work_dir.path(), display);

    // The list arrives while the player looks at the page.
    stand_in.disturb(MOJANG_VERSION_MANIFEST_V2, [](Reply& reply) { reply.delay = 3s; });
    const RunningLauncher launcher({.work_dir = work_dir.path(), .display = &display});
    screen.click("Manage Profiles", "PageButton");
    const auto opened = std::chrono::steady_clock::now();
    screen.find("Minecraft 1.21.1", "QComboBox");
    // The list is held back for 3 s, so the page has to take it in by itself, without being opened
    // again.
    EXPECT_LT(std::chrono::steady_clock::now() - opened, 10s);
    EXPECT_THAT(screen.look(), Not(Contains(Field(&Sight::text, HasSubstr("(Unavailable)")))));
    EXPECT_EQ(launcher.close(), 0);
}

} // namespace
} // namespace brackwood
