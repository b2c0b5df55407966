#include "core_lib/game/authentication.hpp"
#include "core_lib/game/profile.hpp"
#include "support/expect.hpp"
#include "support/playable_game.hpp"
#include "support/python_session.hpp"
#include "support/running_launcher.hpp"
#include "support/spyglass.hpp"

#include <QTest>

namespace brackwood {
namespace {

// The title holds the profile's name and its version in brackets, so it has to change together
// with the profile that `press_launch` creates.
constexpr const char* LOG_WINDOW = "Minecraft Log - Survival (1.21)";

/// The real program, signed in and open at the launch page.
class Playing : public testing::Test {
protected:
    // Goes from an empty folder to the report of a running game. Every call creates the profile
    // "Survival" on 1.21; only its Java arguments, the settings and the account vary.
    GameReport press_launch(const std::string& java_args, const std::string& game_settings = {},
                            const Account& account = FakePlayer().account())
    {
        // With the manifest already in the game folder, the launcher has no reason to ask whether
        // it should fetch a missing one.
        const auto document = services.publish({.id = "1.21"}).manifest;
        write_file(work_dir / "game" / document.path, document.content);
        start({.version_id = "1.21", .version_type = "release", .java_args = java_args, .name = "Survival"},
              game_settings, account);
        press_launch_game();
        return GameReport::await(work_dir / "game");
    }

    // The launcher is started last, on files that are complete by then.
    void start(const profile_document::NewProfile& profile, const std::string& game_settings = {},
               const Account& account = FakePlayer().account())
    {
        write_accounts_file(work_dir, {account});
        auto profiles = profile_document::get_profile_sample();
        profile_document::create_profile(profiles, profile);
        profile_document::create_or_save_profile_file(profiles, work_dir / "launcher_profiles.json");
        // The page settings open the launch page at once, which the click in `press_launch_game`
        // relies on. `game_settings` follows the `[game]` header, so it holds either keys of that
        // table or, as in the plugins' test, a header of its own first.
        write_english_settings(work_dir, "[account]\ncredentials_save_method = 'file'\n"
                                         "[page-bar]\nfocus_at_after_restart = true\n"
                                         "last_focused_page = 'launcher.pagebutton.launch_profile'\n"
                                         "[game]\n" +
                                             game_settings);
        launcher.emplace(LauncherSetup{.work_dir = work_dir, .arguments = {"--debug"}, .display = &display});
    }

    void press_launch_game() const
    {
        // Finds the button by its distance from the bottom right corner, so no widget has to be
        // looked up. In a window of 900 by 600 the corner is (899, 599) and the click lands on
        // (839, 559).
        const auto window = display.screenshot(RunningLauncher::WINDOW).rect();
        display.click(RunningLauncher::WINDOW, window.bottomRight() - QPoint(60, 40));
    }

    static bool is_running(const GameReport& game)
    {
        // A process that has ended has no working directory, even while nobody has collected it.
        return path_exists(fmt::format("/proc/{}/cwd", game.pid));
    }

    GameServices services;
    TempDir folder;
    // The blank and the Chinese characters put every path of these tests through quoting and
    // encoding.
    fs::path work_dir = folder / "my games 遊戲";
    VirtualDisplay display;
    // Declared last and so destroyed first, while the display, the folder and the services that it
    // uses still exist.
    std::optional<RunningLauncher> launcher;
};

TEST_F(Playing, QuittingLeavesTheGameRunning)
{
    // The game is told to stay; one that ended by itself would make the check after quitting
    // meaningless.
    const auto game = press_launch("-Dfake.stay=true");
    EXPECT_EQ(game.directory, work_dir / "game");
    EXPECT_EQ(game.option("--accessToken"), FakePlayer().access_token());

    display.close(LOG_WINDOW);
    EXPECT_EQ(launcher->close(), 0);
    EXPECT_TRUE(is_running(game));
    // The game did receive the token, yet even with `--debug` nothing of it may reach the
    // launcher's output.
    EXPECT_THAT(launcher->output(), Not(HasSubstr(TOKEN_MARK)));
}

/// The vendor's document as it stands in the corpus, where that lies beside the checkout, over the files of the
/// stand-in.
void take_the_published_document(Json& document)
{
    const auto folder = corpus_dir();
    if (!folder)
        return;
    constexpr std::array<std::string_view, 6> STAND_INS{"downloads", "assetIndex", "assets",
                                                        "libraries", "mainClass",  "javaVersion"};
    // The version's id is the file's name, blanks included: `mojang/versions/1.14 Pre-Release
    // 5.json`.
    const Json published = read_json_file(*folder / "mojang/versions" / (display_text(document["id"]) + ".json"));
    for (const auto& [key, value] : published.items()) {
        if (!is_one_of(key, STAND_INS))
            document[key] = value;
    }
}

TEST_F(Playing, AVersionWhoseIdHoldsBlanksIsDownloadedOnceAskedAndStartsWithEachPathOneArgument)
{
    const std::string id = "1.14 Pre-Release 5";
    const auto version =
        services.publish({.id = id, .era = Era::Middle, .type = "snapshot", .edit = take_the_published_document});
    const Spyglass screen(work_dir, display);
    start({.version_id = id, .version_type = "snapshot", .name = "Pre-release"});

    // Nothing has put this version's manifest into the game folder, so the launch has to begin
    // with the question below.
    press_launch_game();
    screen.find("The manifest for version 1.14 Pre-Release 5 is missing. Rebuild it now?", "Label");
    screen.click("Yes", "QPushButton");
    const auto game = GameReport::await(work_dir / "game");

    const auto folder = work_dir / "game/versions" / id;
    EXPECT_EQ(read_file(folder / (id + ".json")), version.manifest.content);
    EXPECT_FALSE(path_exists(work_dir / "game/cache/version_manifests" / (id + ".json")));
    EXPECT_EQ(game.option("--version"), id);
    EXPECT_EQ(game.option("--versionType"), "snapshot");
    EXPECT_EQ(game.option("--gameDir"), (work_dir / "game").string());
    // `Contains` compares whole arguments. A path cut at one of the blanks in "my games" or "1.14
    // Pre-Release 5" would leave only pieces, none of them equal to it.
    EXPECT_THAT(game.classpath, Contains((folder / (id + ".jar")).string()));
    EXPECT_THAT(game.jvm, Contains("-Djava.library.path=" + (folder / "natives").string()));
    EXPECT_TRUE(is_file(folder / "natives" / version.native_files.at(0)));
    display.close("Minecraft Log - Pre-release (1.14 Pre-Release 5)");
    EXPECT_EQ(launcher->close(), 0);
}

TEST_F(Playing, AGameLaunchedWhileTheExpiredTokenIsRenewedGetsTheNewOne)
{
    const FakePlayer player;
    const FakeSignIn sign_in{services.stand_in, player};
    // The start sets off the renewal, which is still under way when the player presses the button.
    services.stand_in.disturb(
        MINECRAFT_LOGIN_URL, [](Reply& reply) { reply.delay = 4s; }, 1);
    Account expired = player.account();
    // An hour past its end, so the launcher has to renew the token before a game can use it.
    expired.access_token_expires_at = expiry_text(utc_now() - 1h);

    const auto game = press_launch("", "", expired);

    // The argument 1 asks for the token after one renewal; the game must not get the one that the
    // account was stored with.
    EXPECT_EQ(game.option("--accessToken"), player.access_token(1));
    // One request in all: the launch waits for the renewal under way and does not begin another.
    EXPECT_EQ(services.stand_in.count(MICROSOFT_TOKEN_URL), 1);
    display.close(LOG_WINDOW);
    EXPECT_EQ(launcher->close(), 0);
    EXPECT_THAT(launcher->output(), Not(HasSubstr(TOKEN_MARK)));
}

TEST_F(Playing, ALauncherThatClosesItselfLeavesAPrintingGameUnharmed)
{
    // The game goes on printing after the launcher has gone. Were its output a pipe to the
    // launcher, it would then meet a broken pipe, or block on a full one that nobody empties.
    const auto game = press_launch("-Dfake.flood=110000 -Dfake.stay=true",
                                   "open_log_view_when_launch = false\naction_after_launch = 'close'\n");
    // Nobody closes the window here; the launcher ends by itself because of `action_after_launch`.
    EXPECT_EQ(launcher->wait_for_exit(), 0);
    EXPECT_TRUE(is_running(game));
}

TEST_F(Playing, PluginsAddArgumentsAndWrapTheLaunchWhileTheWindowResponds)
{
    // Each plugin passes its own folder's name, so the game's `--from` tells whose override was in
    // force.
    for (const char* id : {"a", "b", "c"}) {
        write_plugin(work_dir / "plugins", id, R"py(
            def setup(context):
                extras = {"jvm": [], "game": ["--from", context.plugin_dir.name]}
                context.override_api("launcher.game.launch.extra_arguments", lambda profile, manifest: extras)
        )py");
    }
    // Only this plugin is enabled in the settings. Once the event loop runs, it enables the three
    // others and disables "c" again. Its timer touches `heartbeat` every 20 ms, as long as the
    // window's thread can run Python.
    const auto heartbeat = write_plugin(work_dir / "plugins", "wrapper", R"py(
        from PyQt6.QtCore import QTimer

        def setup(context):
            def launch(original, profile):
                result = original(profile)
                context.logger.info("The wrapped launch started %s", result.success)
                return result
            context.patch.wrap("game_manager.launch", "launch", launch)

            manager = context.get_instance("plugin_manager")
            def switch_the_others():
                plugins = {plugin.id: plugin for plugin in manager.plugins}
                for name in "abc":
                    manager.enable_plugin(plugins[name])
                manager.disable_plugin(plugins["c"])
            QTimer.singleShot(0, switch_the_others)

            timer = QTimer(context.get_instance("main_window"))
            timer.timeout.connect(lambda: (context.plugin_dir / "heartbeat").touch())
            timer.start(20)
    )py") / "heartbeat";
    // One download, and with it the wrapped launch, is held until the window has run Python code.
    std::atomic<bool> responded = false;
    // Removes the old heartbeat first, so that one found afterwards was made while the download
    // was held. A launch that kept the interpreter to itself would let the 4 s pass and leave
    // `responded` false.
    const auto hold = [&](Reply&) {
        fs::remove(heartbeat);
        responded = QTest::qWaitFor([&] { return is_file(heartbeat); }, 4000);
    };
    services.stand_in.disturb("https://resources.download.minecraft.net/", hold, 1);

    const auto game = press_launch("", "[plugins]\nenabled = ['test:wrapper']\n"
                                       "is_plugin_warning_shown = true\n");

    EXPECT_TRUE(responded);
    // All three override the same service. With "c" disabled, the latest one left is that of "b",
    // which stands over that of "a".
    EXPECT_EQ(game.option("--from"), "b");
    // The wrapper logs only after the launch has returned, which can be later than the game's
    // report, so this waits.
    EXPECT_TRUE(launcher->wait_for_output("The wrapped launch started True"));
}

} // namespace
} // namespace brackwood
