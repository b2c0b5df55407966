/*
 * Exercises the settings page's sub pages and its plugins card with clicks, keys and wheel events.
 * Files for a file dialog are handed to dialogs.choose() before the press that opens the dialog.
 * Pictures and log lines arrive from other threads or in later events, so those tests wait for the
 * result before they check it.
 */
#include "core_lib/common/worker.hpp"
#include "core_lib/constant.hpp"
#include "pages/plugins/plugins_dialog.hpp"
#include "pages/settings/settings_fixture.hpp"

#include <QImageReader>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QWindow>

namespace brackwood {
namespace {

using SettingsSubPages = SettingsFixture;

TEST_F(SettingsSubPages, AChosenBackgroundIsCopiedAsPngWhateverItsNameSays)
{
    QImage photo(64, 36, QImage::Format_RGB32);
    photo.fill(Qt::white);
    const auto source = app.work_dir() / "photo.png";
    // The bytes are JPEG under a name that says PNG, so a plain copy of the file would fail the
    // look at the signature below.
    ASSERT_TRUE(photo.save(to_qt(source), "JPEG"));

    open("Appearance");
    dialogs.choose({source});
    press("Choose background image");
    const auto* preview = page.appearance_page->background_preview;
    // Pixel (319, 179) is the last corner of a 320 x 180 picture. The photo's 64 x 36 has the same
    // shape and is scaled by 5, so white there means that it fills the preview.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->pixmap().toImage().pixelColor(319, 179) == Qt::white; }));
    go_back();

    const fs::path stored = saved<AppearanceSettings>().launch_background;
    EXPECT_EQ(stored.parent_path(), fs::canonical(app.work_dir() / "backgrounds"));
    EXPECT_TRUE(read_file(stored).starts_with("\x89PNG"));

    open("Appearance");
    press("Restore default background");
    go_back();
    EXPECT_EQ(saved<AppearanceSettings>().launch_background, "");
}

TEST_F(SettingsSubPages, ABackgroundWhoseCopyComesAfterThePlayerHasLeftThePageIsSaved)
{
    QImage photo(64, 36, QImage::Format_RGB32);
    photo.fill(Qt::white);
    const auto source = app.work_dir() / "photo.png";
    ASSERT_TRUE(photo.save(to_qt(source), "PNG"));

    open("Appearance");
    dialogs.choose({source});
    press("Choose background image");
    // Gone before the picture's decoder has even started, so the page's leaving saves nothing of it.
    window.open_launch_profile_page->click();
    // The copy finishes after the page has been left, so no further step by the player triggers
    // this save. The long limit leaves room for a slow decoder.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !saved<AppearanceSettings>().launch_background.empty(); }, 30'000));
    EXPECT_FALSE(page.settings_dirty());
}

TEST_F(SettingsSubPages, AFileThatIsNoImageChangesNothing)
{
    open("Appearance");
    dialogs.choose({write_file(app.work_dir() / "notes.png", "plain text")});
    press("Choose background image");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages().empty(); }));
    EXPECT_THAT(dialogs.messages(), ElementsAre("Image format is not supported."));
    EXPECT_FALSE(page.settings_dirty());
    EXPECT_EQ(page.appearance_page->launch_background, "");
    // The picture is turned down before anything is prepared for its copy, so not even the folder
    // appears.
    EXPECT_FALSE(path_exists(app.work_dir() / "backgrounds"));
}

TEST_F(SettingsSubPages, ThemesAreListedAfreshEachTimeTheAppearancePageOpens)
{
    const auto themes = [&] {
        QStringList names;
        for (int index = 0; index < page.appearance_page->theme_combo->count(); ++index)
            names << page.appearance_page->theme_combo->itemText(index);
        return names.join(", ");
    };
    open("Appearance");
    EXPECT_EQ(themes(), "Follow system settings, Brackwood Dark, Brackwood Light");
    go_back();

    // Added while the launcher runs, and then taken away again while it is the choice.
    write_file(app.user_themes_dir() / "moss" / "theme.toml", "name = \"Moss\"");
    // The new theme borrows a complete palette. Its folder, "moss", becomes the stored value, and
    // the name in its file, "Moss", the text in the list.
    fs::copy_file(app.built_in_themes_dir() / "dark" / "palette.toml", app.user_themes_dir() / "moss" / "palette.toml");
    open("Appearance");
    EXPECT_EQ(themes(), "Follow system settings, Brackwood Dark, Brackwood Light, Moss");
    select_value(page.appearance_page->theme_combo, "moss");
    go_back();
    fs::remove_all(app.user_themes_dir() / "moss");
    open("Appearance");
    // The theme's files are gone, but the choice stays selected. Were it replaced by another
    // entry, the next step back would save a theme that nobody picked.
    EXPECT_EQ(current_value(page.appearance_page->theme_combo), "moss") << "Nothing changes unasked.";
    go_back();
    EXPECT_EQ(saved<AppearanceSettings>().theme, "moss");
}

TEST_F(SettingsSubPages, TheWheelScrollsPastADropDownWithoutChangingIt)
{
    // Made this low so that the General page is taller than its view and has something to scroll.
    window.resize(800, 450);
    open("General");
    const auto* scroll_bar = page.general_page->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_TRUE(wait_until([&] { return scroll_bar->maximum() > 0; }));

    const QPointF spot = page.general_page->language_combo->mapTo(&window, QPoint(5, 5));
    // A delta of -120 is one notch of a common wheel, turned so that the page scrolls down.
    QWheelEvent turn(spot, window.mapToGlobal(spot), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    // Marks the event as coming from the window system, and the next line hands it to the native
    // window. Qt then finds the widget under the pointer itself, as it does for a real wheel.
    QSpontaneKeyEvent::setSpontaneous(&turn);
    qApp->notify(window.windowHandle(), &turn);

    EXPECT_EQ(current_value(page.general_page->language_combo), "en");
    EXPECT_GT(scroll_bar->value(), 0);
}

TEST_F(SettingsSubPages, TheLogIsLeftAloneWhileHiddenAndFollowsWhileShown)
{
    const auto* view = page.log_page->findChild<QPlainTextEdit*>("settingsLogText");
    App::logger.warning("<b>early</b>");
    QCoreApplication::processEvents();
    // While the page is hidden the view takes in nothing; the line is caught up on when the page
    // opens.
    EXPECT_EQ(view->toPlainText(), "");

    open("Logger");
    // The tags appear as typed, which shows that a message is added as plain text and not read as
    // HTML.
    EXPECT_TRUE(view->toPlainText().endsWith("WARNING: <b>early</b>"));
    // Logged from a worker thread, while the view may be changed only on the GUI thread, so the
    // line arrives a little later.
    start_worker("talker", [] { App::logger.warning("late"); });
    EXPECT_TRUE(wait_until([&] { return view->toPlainText().endsWith("WARNING: late"); }));
    // The new line is added to the text; filling the view from the start a second time would show
    // "early" twice.
    EXPECT_EQ(view->toPlainText().count("early"), 1);
}

TEST_F(SettingsSubPages, AboutUsesTheCataloguesDescriptionWhenThereIsOne)
{
    // The browser is looked up at each call, so the description is right even if the change of
    // language has replaced the page.
    const auto description = [&] { return page.about_page->findChild<QTextBrowser*>()->toPlainText(); };
    const auto links_to_repository = [&] {
        return page.about_page->findChild<QTextBrowser*>()->toHtml().contains(
            QString("href=\"%1\"").arg(MAIN_REPO_URL));
    };
    open("About");
    EXPECT_TRUE(description().contains("Credits"));
    EXPECT_TRUE(links_to_repository());

    app.i18n().set_language("zh-TW");
    // The player stays on the page that was open when the language changed.
    EXPECT_EQ(page.stack->currentWidget(), page.about_page);
    EXPECT_TRUE(description().contains("啟動器"));
    EXPECT_TRUE(links_to_repository());
}

TEST_F(SettingsSubPages, EachClickOnPluginsOpensADialogThatGoesWhenClosed)
{
    auto* card = page.main_page->findChildren<SettingsItem*>().last();
    card->click();
    card->click();
    // Both dialogs are open together, so the first one did not block the second click.
    ASSERT_EQ(page.findChildren<PluginsDialog*>().size(), 2);

    page.findChild<PluginsDialog*>()->close();
    // Closing only schedules the deletion, which would wait for the event loop; this carries it
    // out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(page.findChildren<PluginsDialog*>().size(), 1);
    EXPECT_TRUE(page.findChild<PluginsDialog*>()->isVisible());
}

TEST_F(SettingsSubPages, ReturnPressesTheFocusedButtonAndEscapeLeadsBack)
{
    // Keyboard focus depends on which window is active, and activation takes effect only after
    // some events, hence the wait.
    const auto activate = [](QWidget* target) {
        target->activateWindow();
        return wait_until([&] { return QApplication::activeWindow() == target; });
    };
    ASSERT_TRUE(activate(&window));
    const auto press_key = [](QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, key, modifiers);
    };

    auto* general = page.main_page->findChildren<SettingsItem*>().first();
    press_key(general, Qt::Key_Return);
    ASSERT_EQ(page.stack->currentWidget(), page.general_page);
    page.general_page->reset_to_last_used_page->click();
    press_key(page.general_page->reset_to_last_used_page, Qt::Key_Escape);
    EXPECT_TRUE(at_main_page());
    // Escape leaves the sub page the way the back arrow does, saving included.
    EXPECT_TRUE(saved<PageBarSettings>().focus_at_after_restart);

    // On the main page there is nothing to go back to, so Escape must neither leave the settings
    // nor hide them.
    press_key(general, Qt::Key_Escape);
    EXPECT_TRUE(at_main_page() && page.isVisible());

    // A dialog's buttons, where Qt gives Return to the default button, and the page bar's, which are tool buttons.
    app.configure<PluginSettings>([](auto& plugins) { plugins.is_plugin_warning_shown = true; });
    // The Enter key of the number pad always brings KeypadModifier with it, so that one modifier
    // must not keep the key from pressing the card.
    press_key(page.main_page->findChildren<SettingsItem*>().last(), Qt::Key_Enter, Qt::KeypadModifier);
    auto* plugins = page.findChild<PluginsDialog*>();
    ASSERT_TRUE(plugins);
    ASSERT_TRUE(activate(plugins));
    press_key(plugins->folder_button, Qt::Key_Return);
    EXPECT_THAT(dialogs.opened_urls(), testing::SizeIs(1));
    plugins->close();

    // The dialog had the activation, so the window needs it back before its buttons can take the
    // focus.
    ASSERT_TRUE(activate(&window));

    press_key(window.home_button, Qt::Key_Return);
    EXPECT_EQ(window.central->currentWidget(), window.home_page());
    // With a modifier, Return is some other command's.
    press_key(window.open_settings_page, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window.central->currentWidget(), window.home_page());
}

} // namespace
} // namespace brackwood
