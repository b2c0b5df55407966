// From a press of Launch Game to a running game: the real window, the stand-in services and the real Java.

#include "core_lib/qt/progress_dialog.hpp"
#include "pages/create_profile/profile_creator.hpp"
#include "pages/launch/launch_page.hpp"
#include "pages/launch/process_log_window.hpp"
#include "support/dialog_driver.hpp"
#include "support/expect.hpp"
#include "support/fake_loaders.hpp"
#include "support/playable_game.hpp"
#include "support/stall_meter.hpp"
#include "window/main_window.hpp"

#include <QScrollBar>

namespace brackwood {
namespace {

// Members are built in this order and destroyed in reverse: the folder outlives the game that
// works in it, the recorder is listening before the app starts, and the page is borrowed from the
// window.
class Play : public testing::Test {
protected:
    /// Answers the log of the game that starts.
    ProcessLogWindow& press_launch()
    {
        // Windows of earlier launches stay in the list, so only a longer list proves that a new
        // game has started.
        const auto before = page.process_log_windows().size();
        // Without this, the next wait for a report could read the one that the previous game left
        // behind.
        fs::remove(GameReport::file_in(app.game_dir()));
        page.launch_button->click();
        const auto has_started = [&] { return page.process_log_windows().size() > before; };
        // The wait ends on success or on failure, so a refused launch does not use up the whole
        // timeout. The second check tells the two apart. It throws because a fatal assertion
        // cannot be used in a function that returns a value.
        if (!wait_until([&] { return has_started() || page.status_label->text() == "Launch Failed"; }) ||
            !has_started())
            throw std::runtime_error("No game started.\n" + join(app.ui().errors(), "\n"));
        return *page.process_log_windows().back();
    }

    void await_end(const ProcessLogWindow& log)
    {
        ASSERT_TRUE(wait_until([&] { return !game.game().launch().is_profile_running(log.profile_id); }, 200s));
    }

    GameReport play()
    {
        auto& log = press_launch();
        await_end(log);
        const auto text = to_std(log.log_output()->toPlainText());
        EXPECT_THAT(text, testing::EndsWith("done\n[launcher] Process exited with code 0."));
        // The log has a placeholder where the game was given the real token. The report that the
        // game writes still holds the real one, which the callers compare.
        EXPECT_THAT(text, HasSubstr("argument: --accessToken\nargument: <access token>\n"));
        EXPECT_THAT(text + launcher_log.text(), Not(HasSubstr(TOKEN_MARK)));
        return GameReport::await(app.game_dir());
    }

    /// Plays once from whatever is on the disk, then twice more without fetching anything.
    GameReport play_online_and_offline()
    {
        const auto report = play();
        EXPECT_EQ(report.directory, app.game_dir());
        EXPECT_EQ(report.option("--gameDir"), app.game_dir().string());
        EXPECT_EQ(report.option("--username"), game.player.name);
        EXPECT_EQ(report.option("--accessToken"), game.player.access_token());
        // Compares every library, asset and client file on the disk with what the service offered.
        // The comparison is made inside EXPECT_TRUE so that a failure prints the path and not the
        // contents.
        for (const auto& files : {game.version.libraries, game.version.assets, {game.version.client}}) {
            for (const auto& file : files)
                EXPECT_TRUE(read_file(app.game_dir() / file.path) == file.content) << file.path;
        }
        for (const auto& entry : report.classpath)
            EXPECT_TRUE(is_file(entry)) << entry;

        // Cleared after the first run, so that the zero below speaks for the second run alone. The
        // third run then has no service to reach at all.
        game.stand_in.forget_requests();
        EXPECT_EQ(play().arguments, report.arguments);
        EXPECT_EQ(game.stand_in.count(), 0);
        game.stand_in.set_offline(true);
        EXPECT_EQ(play().classpath, report.classpath);
        EXPECT_THAT(app.ui().errors(), IsEmpty());
        return report;
    }

    void create_modded_profile(const LoaderChoice& choice)
    {
        ProfileCreator creator(app, &window);
        creator.create_modded({.name = "Modded"}, choice);
        // A profile in the list is the sign that creation has finished, so this helper needs a
        // launcher with no profiles yet. The creator must stay alive until then.
        ASSERT_TRUE(wait_until([&] { return !app.profile_manager().list_profiles().empty(); }));
    }

    TempDir folder;
    LogRecorder launcher_log;
    // The folder name has spaces and characters outside ASCII, so every path handed to Java and
    // the game is tried with both.
    PlayableGame game{{.work_dir = folder / "my games 遊戲"}};
    TestApp& app = game.app;
    DialogDriver dialogs;
    LauncherMainWindow& window = app.open_window();
    LaunchProfilePage& page = *window.launch_profile_page;
};

TEST_F(Play, AVanillaProfileFetchesEverythingOnceAndThenRunsOffline)
{
    const auto id = app.profile_manager().create_profile({.name = "Survival", .version_id = PlayableGame::VERSION});
    // The window fetches the list of versions by itself.
    ASSERT_THAT(files_under(app.game_dir()), testing::Each(HasSubstr("version_manifest_v2.json")));
    std::set<std::string> rows;
    QObject::connect(&app.widget_manager().download_signal, &DownloadSignal::finished, &page, [&](const QString& task) {
        // Looks at the moment a task finishes, and counts only rows that are on the screen then.
        // The set keeps one entry for rows with the same name.
        if (const auto* row = window.download_dialog->row(task); row && row->finished && row->isVisible())
            rows.insert(to_std(row->name_label->text()));
    });
    dialogs.answer(QMessageBox::Yes);

    const auto report = play_online_and_offline();
    EXPECT_EQ(report.option("--version"), PlayableGame::VERSION);
    EXPECT_THAT(rows, testing::IsSupersetOf({"Downloading dependencies...", "Downloading assets"}));
    EXPECT_EQ(app.profile_manager().get_current_profile_id(), id);
    EXPECT_TRUE(app.profile_manager().get_profile(*id)->last_used);
}

TEST_F(Play, AFabricProfileRunsWithItsLoader)
{
    // The build has to be on offer before the profile is made, since creating the profile is what
    // installs it.
    FakeLoaders(game.stand_in).publish_build({.game_version = PlayableGame::VERSION, .build = "0.16.5"});
    create_modded_profile({"fabric", PlayableGame::VERSION, "0.16.5"});

    const auto report = play_online_and_offline();
    EXPECT_EQ(report.option("--loader"), "fabric");
    EXPECT_THAT(report.classpath, Contains(HasSubstr("fabric-loader-0.16.5.jar")));
}

TEST_F(Play, AForgeProfileRunsWithWhatItsInstallerMade)
{
    const auto installer =
        FakeLoaders(game.stand_in).publish_installer({.game_version = PlayableGame::VERSION, .build = "1.21-51.0.33"});
    create_modded_profile({"forge", PlayableGame::VERSION, "1.21-51.0.33"});
    // Read after the installation and compared again after three plays, which shows that launching
    // does not run the installer's processors again.
    const auto processor_runs = read_file(app.game_dir() / "processor-runs.txt");

    const auto report = play_online_and_offline();
    EXPECT_EQ(report.option("--loader"), "forge");
    EXPECT_THAT(report.classpath, Contains((app.game_dir() / "libraries" / installer.loader_library).string()));
    EXPECT_EQ(read_file(app.game_dir() / "processor-runs.txt"), processor_runs);
}

TEST_F(Play, ACrashGivesItsReport)
{
    game.add_profile({.java_args = "-Dfake.crash=3"});
    // The game ends with code 3, and its stack trace from stderr has to reach the details of the
    // dialog.
    await_end(press_launch());
    EXPECT_EQ(dialogs.last().text, "Minecraft exited with code 3.");
    EXPECT_THAT(dialogs.last().details, HasSubstr("IllegalStateException: The fake game crashed\n\tat FakeGame.main"));
}

TEST_F(Play, AFloodLeavesTheWindowResponsiveAndTheLogTrimmed)
{
    game.add_profile({.java_args = "-Dfake.flood=110000"});
    std::size_t printed = 0;
    app.process_log_hooks().output.set_target([&](auto& log, const auto& source, const auto& text) {
        // The hook is also called without text, at the end of a stream, and such a call adds no
        // line.
        printed += text ? 1 : 0;
        return process_log_output(log, source, text);
    });
    auto& log = press_launch();
    ASSERT_TRUE(wait_until([&] { return printed > 100; }));
    // Measuring begins once output is flowing, so the time spent starting the game is left out.
    const StallMeter stalls;
    await_end(log);

    RecordProperty("longest_stall_ms", static_cast<int>(stalls.longest_ms()));
    // The aim is 100 ms. This leaves room for the sanitizers, and still fails a viewer that is rendered anew.
    EXPECT_LT(stalls.longest_ms(), 400);
    const auto& lines = log.lines();
    EXPECT_THAT(lines.front().message, testing::EndsWith("; 19999 older lines removed."));
    // One truncation notice, the printed lines and one exit line, less the 19999 that were
    // removed.
    ASSERT_EQ(lines.size(), 1 + printed + 1 - 19'999);
    auto number = 110'000;
    // Skips the notice at the front, then walks back from the end past the exit line and the
    // game's closing "done". The rest must count down from 110000 without a gap.
    for (const auto& line : lines | std::views::drop(1) | std::views::reverse | std::views::drop(2))
        ASSERT_EQ(line.message, fmt::format("line {}", number--));
    EXPECT_EQ(log.log_output()->blockCount(), lines.size());
    const auto* bar = log.log_output()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()) << "The view follows the end.";
}

TEST_F(Play, KillEndsAGameWhoseLogWasClosedAndBroughtBack)
{
    const auto profile = game.add_profile({.java_args = "-Dfake.stay=true"});
    auto& log = press_launch();
    EXPECT_EQ(to_std(log.status_label->text()),
              fmt::format("Running (PID {})", GameReport::await(profile.game_dir).pid));
    log.close();
    page.log_button->click();
    EXPECT_TRUE(log.isVisible());
    // Closing the log only hides it, and the game goes on running.
    EXPECT_EQ(log.process->poll(), std::nullopt);

    log.kill_button->click();
    await_end(log);
    // A negative code is the number of the signal that ended the process, here 9 for a kill. Since
    // the player asked for it, no crash dialog follows.
    EXPECT_EQ(log.status_label->text(), "Process exited with code -9");
    EXPECT_THAT(dialogs.messages(), IsEmpty());
}

} // namespace
} // namespace brackwood
