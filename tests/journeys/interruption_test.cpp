/*
 * Runs the launcher as a child process, interrupts it in the middle of its work, and checks how
 * soon it ends and what it leaves on the disk. Mostly a Python plugin in the work folder supplies
 * the work and prints a marker, and the test waits for that marker before it kills, signals or
 * quits. Work folders outlive the processes of a test, so a later start has to cope with what an
 * earlier one left. The tests at the end drive the window on a virtual display instead, and
 * interrupt downloads, an installation and an open question.
 */
#include "core_lib/game/profile.hpp"
#include "core_lib/platform/termination.hpp"
#include "manager/accounts/account_manager.hpp"
#include "support/fake_loaders.hpp"
#include "support/playable_game.hpp"
#include "support/python_session.hpp"
#include "support/running_launcher.hpp"
#include "support/spyglass.hpp"

#include <random>
#include <regex>

namespace brackwood {
namespace {

constexpr const char* FORGE_BUILD = "1.21-51.0.1";

/// The real program, stopped while it is busy. Plugins keep it busy, and ask it to quit where a box is in the way.
class Interruption : public testing::Test, protected GameServices {
protected:
    Interruption()
    {
        write_accounts_file(work_dir.path());
        auto profiles = profile_document::get_profile_sample();
        // The name has to be a number, because the plugin of the first test counts on from
        // int(profile.name).
        profile_document::create_profile(profiles, {.version_id = "1.21", .version_type = "custom", .name = "0"});
        write_file(work_dir / "launcher_profiles.json", dump_json(profiles));
        write_english_settings(work_dir.path(), "[account]\ncredentials_save_method = 'file'\n"
                                                "[plugins]\nenabled = ['test:busy']\n");
    }

    // Has to come before the launcher is started. The settings enable `test:busy` in any case, so
    // a test that skips this call runs without a plugin.
    void keep_busy_with(std::string_view source) const { write_plugin(work_dir / "plugins", "busy", source); }

    void kill_within(const RunningLauncher& launcher, std::chrono::milliseconds latest)
    {
        // Multiplies before it divides, as these are whole numbers: for 100 ms and a draw of 437
        // it sleeps 43700 / 1000 = 43 ms. `latest` itself is not reached.
        this_worker::sleep_for(latest * (random() % 1000) / 1000);
        launcher.process().kill();
        EXPECT_TRUE(launcher.wait_for_exit());
    }

    // Exit code 0 means that the launcher shut itself down; death by a signal would show as a
    // negative number. The output is checked too, since a worker that was given up on could still
    // fit into the three seconds.
    void expect_prompt_exit(const RunningLauncher& launcher, const std::function<void()>& quit) const
    {
        quit();
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(launcher.wait_for_exit(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s);
        EXPECT_THAT(launcher.output(), Not(HasSubstr("did not stop in time")));
    }

    const PublishedVersion version = publish({.id = "1.21"});
    FakeLoaders loaders{stand_in};
    TempDir work_dir;
    std::mt19937 random{std::random_device()()};
};

/// Only a save that was cut short leaves a file by such a name.
bool is_save_leftover(const std::string& name)
{
    // The second pattern ends in a dot, so a plain `accounts.json.bak` does not count, while
    // `accounts.json.bak.1` does.
    return contains_text(name, ".tmp") || contains_text(name, ".bak.");
}

// Each round compares the numbers that the plugin finds at its start with the last one that the
// round before reported as saved. The plugin lists the folders before it saves anything, so
// leftovers it sees come from an earlier process.
TEST_F(Interruption, KilledWhileSavingItStartsAgainWithTheOldOrTheNewDocumentsAndNothingElse)
{
    // Each document holds a number. All three are set to the next, in turn, for ever.
    keep_busy_with(R"py(
        import os
        from itertools import count
        from manager.accounts import UpdateAccountRequest
        from manager.profile import UpdateProfileRequest

        def setup(context):
            print("present", *(name for folder in (".", "data") for name in os.listdir(folder)), "end")
            profiles, accounts, settings = (context.get_instance(f"{name}_manager") for name in ("profile", "account", "settings"))
            (profile,), (account,) = profiles.list_profiles(), accounts.list_accounts()
            stored = profile.name, accounts.get_account(account.id).username, settings.get("page-bar").last_focused_page
            print("loaded", *(number if number.isdigit() else 0 for number in stored), "end")
            for number in map(str, count(int(profile.name) + 1)):
                assert profiles.update_profile(profile.id, UpdateProfileRequest(name=number))
                assert accounts.update_account(account.id, UpdateAccountRequest(username=number)) and accounts.save()
                settings.set("page-bar", {"last_focused_page": number})
                settings.save()
                print("saved", number)
    )py");

    // The last number whose three saves were confirmed by a whole line of output. It begins at 0,
    // like the profile's name, and is carried from round to round.
    std::int64_t last_saved = 0;
    // While this is still 0 after 12 rounds, up to 28 more follow. If it stays 0 the test fails,
    // as no start has then had anything to clear.
    int starts_after_leftovers = 0;
    // A kill lands in a save only now and then, so the rounds go on until one has, for a start to meet what it left.
    for (int round = 0; round < 12 || (starts_after_leftovers == 0 && round < 40); ++round) {
        const auto before = files_under(work_dir.path());
        starts_after_leftovers += std::ranges::any_of(before, is_save_leftover) ? 1 : 0;
        const RunningLauncher launcher({.work_dir = work_dir.path()});
        // Once this is printed, the `present` and `loaded` lines are out as well, and the searches
        // below rely on both.
        ASSERT_TRUE(launcher.wait_for_output("saved "));
        kill_within(launcher, 100ms);

        const auto output = launcher.output();
        const auto from = output.find("present ");
        EXPECT_THAT(split(output.substr(from, output.find(" end\n", from) - from), ' '),
                    Not(Contains(testing::Truly(is_save_leftover))))
            << "left before this start: " << join(before, " ");
        // The plugin's closing `end` keeps the line break off the third number, so that items 1 to
        // 3 parse as they are.
        const auto loaded = split(output.substr(output.find("loaded ")), ' ');
        // A document may be ahead of the last confirmed number but not behind it. With 7
        // confirmed, a kill between two saves can leave the profile at 8 and the account at 7; a 6
        // would be a lost save.
        for (int document = 1; document <= 3; ++document)
            EXPECT_THAT(parse_integer(loaded.at(document)).value() - last_saved, testing::AnyOf(0, 1, 2)) << output;
        // Text after the last line break is dropped, since the kill may have cut it: `saved 12`
        // could be the start of `saved 123`.
        for (const auto& line : split(output.substr(0, output.rfind('\n')), '\n')) {
            if (line.starts_with("saved "))
                last_saved = parse_integer(line.substr(6)).value();
        }
    }
    EXPECT_GT(last_saved, 0);
    EXPECT_GT(starts_after_leftovers, 0);
}

void send(const RunningLauncher& launcher, int signal)
{
    ::kill(static_cast<pid_t>(launcher.process().pid()), signal);
}

constexpr std::array TERMINATION_SIGNALS{SIGTERM, SIGINT, SIGHUP};

// Unlike a kill, a signal gives the launcher time to finish, so here no leftover is allowed even
// before the next start. The numbers begin at 1 again with each launcher, as only the files'
// soundness is checked.
TEST_F(Interruption, SignalledWhileAPluginSavesItQuitsAndLeavesNoStagedFile)
{
    // Saves between events, so that the launcher can answer a signal between two of them.
    keep_busy_with(R"py(
        import signal
        from itertools import count
        from PyQt6.QtCore import QTimer
        from PyQt6.QtWidgets import QApplication
        from manager.accounts import UpdateAccountRequest
        from manager.profile import UpdateProfileRequest

        def setup(context):
            # What Python would have done on its own, and what the launcher takes back.
            signal.signal(signal.SIGINT, signal.default_int_handler)
            profiles, accounts, settings = (context.get_instance(f"{name}_manager") for name in ("profile", "account", "settings"))
            (profile,), (account,) = profiles.list_profiles(), accounts.list_accounts()
            numbers = map(str, count(1))

            def save():
                number = next(numbers)
                assert profiles.update_profile(profile.id, UpdateProfileRequest(name=number))
                assert accounts.update_account(account.id, UpdateAccountRequest(username=number)) and accounts.save()
                settings.set("page-bar", {"last_focused_page": number})
                settings.save()
                print("saved", number)

            timer = QTimer(QApplication.instance())
            timer.timeout.connect(save)
            timer.start(0)
    )py");

    for (int round = 0; round < 3; ++round) {
        for (const int signal : TERMINATION_SIGNALS) {
            const RunningLauncher launcher({.work_dir = work_dir.path()});
            ASSERT_TRUE(launcher.wait_for_output("saved "));
            // Between 0 and 99 ms, so that the nine signals arrive at different points of the save
            // cycle.
            this_worker::sleep_for(std::chrono::milliseconds(random() % 100));
            expect_prompt_exit(launcher, [&] { send(launcher, signal); });
            EXPECT_THAT(files_under(work_dir.path()), Not(Contains(testing::Truly(is_save_leftover))));
            for (const auto* document : {"launcher_profiles.json", "accounts.json"})
                EXPECT_NO_THROW(read_json_file(work_dir / document)) << document;
        }
    }
}

TEST_F(Interruption, SignalledWithoutPluginsItQuitsAndLeavesNoStagedFile)
{
    const VirtualDisplay display;
    // No plugin prints a marker here, so the window is the sign that the launcher is up. The limit
    // on clicks is drawn again at each check: clicks 0 to 7 pass whatever is drawn and a click 15
    // cannot, which makes 8 to 15 of them.
    for (const int signal : TERMINATION_SIGNALS) {
        const RunningLauncher launcher({.work_dir = work_dir.path(), .display = &display});
        ASSERT_TRUE(display.wait_for(RunningLauncher::WINDOW));
        // Each page that the player opens is saved as the last one.
        for (int click = 0; click < 8 + static_cast<int>(random() % 8); ++click)
            display.click(RunningLauncher::WINDOW, click % 2 == 0 ? QPoint(36, 110) : QPoint(36, 50));
        expect_prompt_exit(launcher, [&] { send(launcher, signal); });
        EXPECT_THAT(files_under(work_dir.path()), Not(Contains(testing::Truly(is_save_leftover))));
    }
}

TEST_F(Interruption, ASignalUnderABoxOfTheStartEndsTheLauncherAndKeepsTheSettings)
{
    const VirtualDisplay display;
    // The missing bracket makes this invalid TOML and brings up the box. The same text is expected
    // afterwards, because a quit that saved defaults would destroy what the player could still
    // mend by hand.
    const auto settings = write_file(work_dir / "data/settings.toml", "[general\n");
    const RunningLauncher launcher({.work_dir = work_dir.path(), .display = &display});
    ASSERT_TRUE(display.wait_for("Settings Error"));
    expect_prompt_exit(launcher, [&] { send(launcher, SIGTERM); });
    EXPECT_EQ(read_file(settings), "[general\n");
}

TEST_F(Interruption, ASecondSignalEndsAQuitThatAPluginHolds)
{
    keep_busy_with(R"py(
        import time

        def setup(context):
            context.on_cleanup(lambda: time.sleep(600))
            print("ready")
    )py");
    const RunningLauncher launcher({.work_dir = work_dir.path()});
    ASSERT_TRUE(launcher.wait_for_output("ready"));
    send(launcher, SIGINT);
    // This wait is meant to run out. Had the first signal ended the process, the second would
    // prove nothing.
    EXPECT_FALSE(wait_until([&] { return launcher.process().poll().has_value(); }, 1s));

    send(launcher, SIGTERM);
    const auto asked = std::chrono::steady_clock::now();
    // A negative code is death by that signal, not an orderly exit. The first signal was a SIGINT,
    // so the code also tells which of the two ended it.
    EXPECT_EQ(launcher.wait_for_exit(), -SIGTERM);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, TerminationRequests::PATIENCE + 3s);
}

TEST_F(Interruption, KilledWhileInstallingTheNextLaunchRepairsTheGame)
{
    // Nothing of an installation is to land in the system's temporary folder, where no one would clear it.
    const TempDir temp;
    // Set before any launcher starts, since a child process takes its environment from this one.
    // Declared after `temp`, so the variable is put back before the folder is removed.
    const ScopedVariable temp_dir("TMPDIR", temp.path().string());
    const auto forge = loaders.publish_installer({.game_version = "1.21", .build = FORGE_BUILD});
    keep_busy_with(fmt::format(R"py(
        from dataclasses import replace

        def setup(context):
            game, profiles = context.get_instance("game_manager"), context.get_instance("profile_manager")
            print("installing")
            game.game_file.install_forge_like_version("forge", "1.21", "{}")
            profile = replace(profiles.get_launch_profile(profiles.list_profiles()[0].id), version_id="{}")
            result = game.launch.launch(profile)
            print("ended with", result.error_message or result.process.wait())
    )py",
                               FORGE_BUILD, forge.version_id));

    // Slows the replies, so that a kill has a good chance to land inside a download.
    stand_in.disturb("https://", [](Reply& reply) { reply.drip = 5ms; });
    for (int round = 0; round < 8; ++round) {
        const RunningLauncher launcher({.work_dir = work_dir.path()});
        ASSERT_TRUE(launcher.wait_for_output("installing"));
        // Further each time: after that many requests, or in the processors when it needs no more of them.
        const auto requests = stand_in.count() + 2 + round;
        // The result is ignored because a late round may have most files already and ask for
        // fewer; after two seconds the kill goes ahead anyway. The count runs on over the rounds:
        // from 40 requests, round 3 waits for 40 + 2 + 3 = 45.
        std::ignore = wait_until([&] { return stand_in.count() >= requests; }, 2s);
        kill_within(launcher, 60ms);
    }

    // The ninth start is left alone. It has to install over the remains of eight killed ones and
    // then run the game to exit code 0.
    const RunningLauncher launcher({.work_dir = work_dir.path()});
    ASSERT_TRUE(launcher.wait_for_output("ended with 0"));
    EXPECT_EQ(GameReport::await(work_dir / "game").option("--loader"), "forge");
    // Compares whole contents, as a file cut short under its final name would pass a check for
    // existence. EXPECT_TRUE keeps the contents out of the failure message, which gives the path
    // instead.
    for (const auto& files : {version.libraries, version.natives, version.assets, {version.client}}) {
        for (const auto& file : files)
            EXPECT_TRUE(read_file(work_dir / "game" / file.path) == file.content) << file.path;
    }

    // The killed installations' workspaces and half-made downloads are gone.
    EXPECT_THAT(files_under(work_dir / "temp/installers"), IsEmpty());
    EXPECT_THAT(files_under(temp.path()), Each(Not(HasSubstr("forge"))));
    // Matches a final name with a dot and eight more characters behind it: `1.21.jar.a1b2c3d4` is
    // half made, `1.21.jar` is not.
    const std::regex half_made(R"(.*\.(jar|json|[0-9a-f]{40})\.[a-z0-9]{8})");
    for (const auto& name : files_under(work_dir / "game"))
        EXPECT_FALSE(std::regex_match(name, half_made)) << name;
}

// Starts the launcher on a virtual display with a plugin that looks every 20 ms for a file named
// `quit` in its own folder and then quits the application. That gives a test a way to quit which
// needs no free window.
class Quitting : public Interruption {
protected:
    Quitting()
    {
        keep_busy_with(R"py(
            from PyQt6.QtCore import QTimer
            from PyQt6.QtWidgets import QApplication

            def setup(context):
                timer = QTimer(QApplication.instance())
                timer.timeout.connect(lambda: (context.plugin_dir / "quit").exists() and QApplication.quit())
                timer.start(20)
        )py");
        // Started here and not as a plain member, because the plugin has to be on the disk first.
        launcher.emplace(LauncherSetup{.work_dir = work_dir.path(), .display = &display});
    }

    void press_launch() const
    {
        screen.click("Launch Profile", "PageButton");
        screen.click("Launch Game");
    }

    // Holds back the reply to this address, so a worker is still waiting for it when the quit
    // comes.
    void stall(const std::string& url)
    {
        stand_in.disturb(url, [](Reply& reply) { reply.stall = true; });
    }

    void quit() const { write_file(work_dir / "plugins/busy/quit", ""); }

    // Declared before the launcher, so that it is destroyed after it and the process does not lose
    // its display while it runs.
    VirtualDisplay display;
    Spyglass screen{work_dir.path(), display};
    std::optional<RunningLauncher> launcher;
};

TEST_F(Quitting, DuringADownloadIsPromptAndLeavesNoPartOfAFile)
{
    stand_in.disturb(version.client.url, [](Reply& reply) { reply.drip = 1s; });
    screen.click("Create Profile", "PageButton");
    screen.click("Install Java"); // Reading the version's needs leaves its document on the disk.
    screen.click("Close");
    press_launch();
    const auto folder = (work_dir / "game" / version.client.path).parent_path();
    // The second file beside `1.21.json` is the client's download, so it has begun to write. At
    // one second per drip it is still unfinished when the window is closed.
    ASSERT_TRUE(wait_until([&] { return files_under(folder).size() == 2; }));

    expect_prompt_exit(*launcher, [&] { display.close(RunningLauncher::WINDOW); });
    EXPECT_THAT(files_under(folder), ElementsAre("1.21.json"));
}

TEST_F(Quitting, DuringAnInstallationIsPrompt)
{
    const auto installer = loaders.publish_installer({.game_version = "1.21", .build = FORGE_BUILD});
    stall(installer.url);
    screen.click("Create Profile", "PageButton");
    screen.click("Don't Install", "QComboBox");
    screen.click("Forge", "item");
    // The page lists the build without its game version: `1.21-51.0.1` appears as `51.0.1`. It has
    // to be there before the profile is created.
    screen.find("51.0.1", "item");
    screen.click("Create Profile", "QPushButton");
    screen.click("OK");
    // Without this wait the quit could come before the installation has begun.
    ASSERT_TRUE(wait_until([&] { return stand_in.count(installer.url) > 0; }));

    expect_prompt_exit(*launcher, [&] { quit(); });
    EXPECT_THAT(files_under(work_dir.path()), Not(Contains(HasSubstr("forge"))));
}

TEST_F(Quitting, UnderAWorkersOpenQuestionIsPrompt)
{
    // The failed library makes a worker ask whether to go on. Nobody answers, so the quit itself
    // has to release the worker, and it comes through the plugin because the box is in the
    // window's way.
    stand_in.disturb(version.libraries.front().url, [](Reply& reply) { reply.status = 503; });
    press_launch();
    screen.find("Yes");
    expect_prompt_exit(*launcher, [&] { quit(); });
}

} // namespace
} // namespace brackwood
