/*
 * Drives the launch page by clicks and key presses, with a hook in place of the step that would
 * start a game. A test sets what the next launch yields, presses the button, then polls until the
 * page shows the outcome, because the status changes some time after the click. The hook reads the
 * fixture's script and result at each launch, so both must be set before the press. Profile
 * changes go through the manager and are checked on the page, which shows that the page follows
 * the manager without being told. The popup's placement is plain arithmetic and is tested without
 * a page.
 */
#include "pages/launch/launch_page.hpp"

#include "core_lib/common/data_url.hpp"
#include "core_lib/qt/picture.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "pages/launch/background_frame.hpp"
#include "pages/launch/process_log_window.hpp"
#include "pages/launch/profile_picker.hpp"
#include "pages/profile_icon_label.hpp"
#include "support/dialog_driver.hpp"
#include "support/expect.hpp"
#include "support/test_app.hpp"
#include "window/main_window.hpp"

#include <QScrollBar>
#include <QSignalSpy>

namespace brackwood {
namespace {

/// The page over a launch that starts a shell in place of a game.
class LaunchPage : public testing::Test {
protected:
    LaunchPage()
    {
        // Works on a copy of next_result, so the process started for one launch is not handed out
        // again by the next. The counter goes up before the error is looked at, so refused
        // launches count too, and a result with an error starts no shell.
        app.game_manager().launch().launch_hook.set_target([this](const LaunchProfile&) {
            ++launches;
            auto result = next_result;
            if (!result.error_message)
                result.process = spawn_process({"sh", "-c", script}, {app.work_dir()});
            return result;
        });
        page.resize(800, 600);
        page.show();
    }

    std::string add(const std::string& name)
    {
        // Calling value() throws when no id came back, so a test stops here and does not run on
        // with a missing profile.
        return profiles.create_profile({.name = name, .version_id = "1.21"}).value();
    }

    ProfileListItem* row(int index)
    {
        // The index must be that of a row already made, since itemAt gives null past the end and
        // the result is used at once.
        return qobject_cast<ProfileListItem*>(page.profile_popup->content_layout->itemAt(index)->widget());
    }

    void launch_and_await(const QString& status = "Launched!")
    {
        page.launch_button->click();
        // A fatal assertion returns from this helper only, so after a timeout the calling test
        // still runs its remaining lines.
        ASSERT_TRUE(wait_until([&] { return page.status_label->text() == status; }));
    }

    /// Red, but for a blue left quarter.
    fs::path picture(int width, int height)
    {
        // Each call overwrites the same file, so an earlier path then leads to the newer picture.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter(&image).fillRect(0, 0, width / 4, height, Qt::blue);
        image.save(to_qt(app.work_dir() / "picture.png"));
        return app.work_dir() / "picture.png";
    }

    // The shell starts in the work folder and loops while the profiles file exists there, so the
    // game counts as running for as long as a test needs and ends without a kill once the file is
    // gone.
    std::string script = "echo hello; while [ -e launcher_profiles.json ]; do sleep 0.05; done";
    LaunchResult next_result;
    // Atomic, so that a launch on another thread may count while the test reads.
    std::atomic<int> launches = 0;
    // Members are destroyed in reverse order: the page goes before the app it refers to, and the
    // values that the hook reads are declared above the app so that they outlive it.
    TestApp app;
    ProfileManager& profiles = app.profile_manager();
    DialogDriver dialogs;
    LaunchProfilePage page{app};
};

TEST_F(LaunchPage, KeepsTheSelectionThenFallsBackToTheCurrentProfileAndTheFirst)
{
    const auto first = add("First");
    const auto current = add("Current");
    const auto chosen = add("Chosen");
    profiles.set_current_profile(current);
    // The page had already selected the first profile, and a change of the manager's current
    // profile does not move it.
    EXPECT_EQ(page.profile_button->profile_id(), first);

    QTest::mouseClick(page.profile_button, Qt::RightButton);
    EXPECT_FALSE(page.profile_popup->isVisible());
    QTest::mouseClick(page.profile_button, Qt::LeftButton);
    EXPECT_EQ(page.profile_button->arrow_label->text(), "▴");
    row(2)->click();
    EXPECT_FALSE(page.profile_popup->isVisible());
    EXPECT_EQ(page.profile_button->arrow_label->text(), "▾");
    // Choosing a row alters only the page's selection, not the current profile, until something is
    // launched.
    EXPECT_EQ(profiles.get_current_profile_id(), current);

    profiles.update_profile(chosen, {.name = "<b>Renamed"});
    // The name reaches the label as typed, with its markup neither stripped nor escaped.
    EXPECT_EQ(page.profile_button->name_label->text(), "<b>Renamed");
    EXPECT_EQ(page.profile_popup->content_layout->count(), 3);

    // Removing the selected profile first falls back to the current one. Removing that one too
    // leaves only the first.
    for (const auto& [removed, selected] : {std::pair(chosen, current), std::pair(current, first)}) {
        profiles.remove_profile(removed);
        EXPECT_EQ(page.profile_button->profile_id(), selected);
    }
    profiles.remove_profile(first);
    EXPECT_EQ(page.profile_button->name_label->text(), "No profiles available");
    page.launch_button->click();
    EXPECT_THAT(app.ui().warnings(), ElementsAre("There is no profile is selected. Please create one first."));
    EXPECT_EQ(page.status_label->text(), "Select a profile to launch");
}

TEST_F(LaunchPage, MakesOnlyTheRowsAndIconsThatItNeedsOfFiveHundredProfiles)
{
    const Json record{{"name", "A"}, {"lastVersionId", "1"}, {"icon", bytes_to_data_url(read_file(picture(128, 128)))}};
    auto document = profiles.profiles();
    for (int index = 0; index < 500; ++index)
        document["profiles"][std::to_string(index)] = record;
    // All the profiles are written to the file and loaded in one go, so the page has to cope with
    // a single change that brings 500 of them.
    write_file(profiles.path(), document.dump());
    profiles.reload();
    const auto row_count = [&] { return page.profile_popup->content_layout->count(); };
    EXPECT_LT(row_count(), 50);

    page.toggle_profile_popup();
    const auto has_icon = [&](int index) { return !row(index)->icon_label->pixmap().isNull(); };
    // The count is tested first, because the icon test may only touch rows that exist.
    ASSERT_TRUE(wait_until([&] { return row_count() == 500 && has_icon(2); }));
    // At its full 128 pixels the picture is blue in columns 0 to 31, so an unscaled icon would be
    // blue at column 18.
    EXPECT_EQ(row(2)->icon_label->pixmap().toImage().pixelColor(18, 18), Qt::red);
    // Rows 10 and 499 exist by now but have no icon, since icons are made only for rows near the
    // visible part.
    EXPECT_FALSE(has_icon(10));
    EXPECT_FALSE(has_icon(499));

    EXPECT_TRUE(wait_until([&] {
        // Asked for again at every poll, because the maximum can still move while the rows are
        // being laid out.
        page.profile_popup->scroll_area->verticalScrollBar()->triggerAction(QScrollBar::SliderToMaximum);
        return has_icon(499);
    }));
}

TEST_F(LaunchPage, TheKeyboardAloneOpensThePickerChoosesAProfileAndLaunchesIt)
{
    add("First");
    const auto second = add("Second");
    add("Third");
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys go to whatever holds the focus and not to a named widget, so a focus left in the
        // wrong place fails the test.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    const auto tab_to = [&](QWidget* widget) {
        // Bounded at five presses, so a widget that Tab cannot reach fails the test and does not
        // hang it.
        for (int presses = 0; presses < 5 && QApplication::focusWidget() != widget; ++presses)
            QTest::keyClick(&page, Qt::Key_Tab);
        return QApplication::focusWidget() == widget;
    };
    page.activateWindow();
    // Qt gives no focus widget while the application has no active window, so the key presses have
    // to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_TRUE(tab_to(page.profile_button));

    for (const auto key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        // Key_Enter is the key on the number pad, and real presses of it carry the keypad
        // modifier.
        press(key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        ASSERT_TRUE(page.profile_popup->isVisible()) << key;
        EXPECT_EQ(QApplication::focusWidget(), row(0));
        press(Qt::Key_Escape);
        EXPECT_FALSE(page.profile_popup->isVisible());
    }
    // Space opens the list on row 0, Down moves to row 1 and Return takes it, which is the second
    // profile.
    press(Qt::Key_Space);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_FALSE(page.profile_popup->isVisible());
    EXPECT_EQ(page.profile_button->profile_id(), second);
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), row(1)) << "The list opens at the chosen profile.";
    press(Qt::Key_Escape);

    EXPECT_EQ(QApplication::focusWidget(), page.profile_button);
    ASSERT_TRUE(tab_to(page.launch_button));
    press(Qt::Key_Return);
    EXPECT_TRUE(wait_until([&] { return page.status_label->text() == "Launched!"; }));
    EXPECT_EQ(launches, 1);
}

TEST(ProfilePopup, OpensWhereThereIsRoom)
{
    const QRect screen(0, 0, 1000, 800);
    const struct {
        QRect button;
        QRect available;
        QPoint expected;
    } cases[] = {
        {{100, 526, 260, 64}, screen, {100, 590}}, // Exactly enough room below.
        {{100, 527, 260, 64}, screen, {100, 317}}, {{900, 100, 260, 64}, screen, {740, 164}},
        {{-50, 100, 260, 64}, screen, {0, 164}},   {{60, 80, 260, 64}, {50, 30, 200, 150}, {50, 30}},
    };
    for (const auto& [button, available, expected] : cases)
        EXPECT_EQ(popup_position(button, {260, 210}, available), expected) << button.x() << ", " << button.y();
}

TEST_F(LaunchPage, CoversItselfWithTheChosenPictureOrElseTheDefault)
{
    const auto show_with = [&](const fs::path& path) {
        // The settings change while the page is hidden, and the spy is connected before the page
        // shows, so the signal cannot slip past.
        page.hide();
        app.configure<AppearanceSettings>([&](auto& appearance) { appearance.launch_background = path.string(); });
        // Decoded after the page shows.
        QSignalSpy loaded(page.profile_frame, &ProfileBackgroundFrame::background_loaded);
        page.show();
        EXPECT_TRUE(loaded.wait());
    };
    show_with(picture(40, 10));
    const auto painted = page.profile_frame->grab().toImage();
    // In a frame of 800 by 600, the 40 by 10 picture grows to 2400 by 600 and loses 800 columns on
    // each side, the 600 blue ones among them. Squeezed in, it would be blue at the left edge.
    EXPECT_EQ(painted.pixelColor(1, painted.height() / 2), Qt::red) << "The sides are cut off, not squeezed in.";
    EXPECT_EQ(painted.pixelColor(painted.width() / 2, painted.height() - 2), Qt::red);

    // At no more than covers the screen, and with the reason when the chosen picture cannot be shown.
    const auto shown_default = read_own_picture(app.icon_dir() / "profile_default.png", screen_cover()).size();
    // One path is a folder and the other an existing file that holds no image, so each has its own
    // reason.
    const std::pair<fs::path, std::string> refused[] = {
        {app.work_dir(), "There is no picture at that path."},
        {profiles.path(), "Image format is not supported."},
    };
    for (const auto& [path, reason] : refused) {
        show_with(path);
        EXPECT_EQ(page.profile_frame->background().size(), shown_default);
        EXPECT_EQ(page.status_label->text(),
                  to_qt(fmt::format("The background {} cannot be shown, so the default picture is shown instead: {}",
                                    path.string(), reason)));
    }

    // The reason goes once another background is shown, whichever way it was asked for.
    show_with(picture(40, 10));
    EXPECT_EQ(page.status_label->text(), "Select a profile to launch");
    // Fails once more, so that the direct call below has a message to clear.
    show_with(app.work_dir());
    EXPECT_EQ(page.profile_frame->set_background(picture(40, 10), app.icon_dir() / "profile_default.png"),
              std::nullopt);
    EXPECT_EQ(page.status_label->text(), "Select a profile to launch");
}

TEST_F(LaunchPage, ReportsAFailedLaunchAndGoesIdleAgain)
{
    add("Survival");
    next_result.error_message = "No Java.";
    launch_and_await("Launch Failed");
    EXPECT_THAT(app.ui().errors(), ElementsAre("Unable to launch profile Survival: No Java."));
    EXPECT_THAT(page.process_log_windows(), IsEmpty());
    // The failure is shown only for a while, and the page returns to its idle text with no further
    // click.
    EXPECT_TRUE(wait_until([&] { return page.status_label->text() == "Select a profile to launch"; }));
}

TEST_F(LaunchPage, OpensTheLogWithItsWarningsEvenWhenTheSuccessCallbackFails)
{
    // The braces would upset the window title or a message if the name were ever used as a format
    // string.
    const auto id = add("{Survival}");
    script = "echo hello";
    next_result = {.warnings = {"Old Java."}, .success_callback = [] { throw ValueError("The callback failed."); }};
    const LogRecorder log;
    launch_and_await();

    auto* window = page.process_log_windows().at(0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Minecraft Log - {Survival} (1.21)");
    ASSERT_TRUE(wait_until([&] { return !app.game_manager().launch().is_profile_running(id); }));
    EXPECT_EQ(window->log_output()->toPlainText(),
              "[launcher warning] Old Java.\nhello\n[launcher] Process exited with code 0.");
    EXPECT_THAT(log.text(), HasSubstr("The callback failed."));
}

TEST_F(LaunchPage, AsksBeforeLaunchingARunningProfileAgain)
{
    add("Survival");
    launch_and_await();
    page.launch_button->click();
    EXPECT_EQ(app.ui().questions().at(0).message,
              "Target profile Survival is running. Are you sure you want to launch it again?");
    EXPECT_EQ(page.status_label->text(), "Select a profile to launch");
    // No answer was prepared for the question, and the launch is not repeated.
    EXPECT_EQ(launches, 1);
}

TEST_F(LaunchPage, OffersTheLogsOfTheSelectedProfileOnly)
{
    const auto id = add("Played");
    add("Other");
    // Ends at once, so that the second round does not run into the question about a profile that
    // is still running.
    script = "true";
    app.configure<GameSettings>([](auto& game) { game.open_log_view_when_launch = false; });
    EXPECT_FALSE(page.log_button->isVisible());
    for (int round = 0; round < 2; ++round) {
        launch_and_await();
        ASSERT_TRUE(wait_until([&] { return !app.game_manager().launch().is_profile_running(id); }));
    }
    const auto windows = page.process_log_windows();
    const auto visible = [&] { return std::pair(windows.at(0)->isVisible(), windows.at(1)->isVisible()); };
    page.show_profile_launch_log_view(id);
    EXPECT_THAT(app.ui().questions().at(0).message, HasSubstr("(among 2 windows)"));
    EXPECT_EQ(visible(), std::pair(false, false));

    EXPECT_TRUE(page.log_button->isVisible());
    // The button brings up only the log of the latest launch, while the call for the profile asks
    // first and then shows them all.
    page.log_button->click();
    EXPECT_EQ(visible(), std::pair(false, true));
    app.ui().answer(true);
    page.show_profile_launch_log_view(id);
    EXPECT_EQ(visible(), std::pair(true, true));

    row(1)->click();
    EXPECT_FALSE(page.log_button->isVisible());
}

TEST_F(LaunchPage, MinimisesOrClosesTheMainWindowAsTheSettingsSay)
{
    auto& window = app.open_window();
    const auto launch_with = [&](const char* action) {
        app.configure<GameSettings>([&](auto& game) { game.action_after_launch = action; });
        // Hands the page a finished launch directly, so neither a profile nor the hook is needed.
        page.launch_finished({}, {.process = spawn_process({"true"})});
    };
    launch_with("stay-open");
    EXPECT_TRUE(window.isVisible() && !window.isMinimized());
    launch_with("minimize");
    EXPECT_TRUE(window.isMinimized());
    launch_with("close");
    EXPECT_FALSE(window.isVisible());
    // The log window stays open after the main window has closed.
    EXPECT_TRUE(page.process_log_windows().back()->isVisible());
}

} // namespace
} // namespace brackwood
