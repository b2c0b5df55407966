/*
 * Covers what a plugin can do to the window: add a page or a toolbar button, replace the home page
 * and ask through dialogs. Adding a page and replacing the home page each return an undo function,
 * which the tests call twice, out of order, after the widget is deleted and while quitting. A
 * refused call must leave no trace, and the page in focus is followed into the saved settings.
 */
#include "window/home_page.hpp"
#include "window/window_fixture.hpp"

#include <QTest>

namespace brackwood {
namespace {

using PluginWidgets = WindowFixture;

TEST_F(PluginWidgets, APageStandsBeforeTheSpacerUntilItIsRemoved)
{
    auto& window = app.open_window();
    // QPointer turns null when its widget is destroyed, so the last line can tell that both are
    // gone without touching freed memory.
    const QPointer page = new QWidget;
    const auto remove = window.plugin_add_page("mods", "Mods", page);
    const QPointer button = window.toolbar->find_button("mods");

    QList<QWidget*> placed;
    for (auto* action : window.toolbar->actions())
        placed << window.toolbar->widgetForAction(action);
    EXPECT_EQ(placed.indexOf(button) + 1, placed.indexOf(window.toolbar->spacer()));

    button->click();
    EXPECT_EQ(saved<PageBarSettings>().last_focused_page, "mods");
    remove();
    remove();
    EXPECT_EQ(window.central->currentWidget(), window.home_page());
    EXPECT_EQ(saved<PageBarSettings>().last_focused_page, "launcher.pagebutton.home");
    // The widgets are deleted later rather than at once, and this runs those deferred deletions
    // now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page || button);
}

TEST_F(PluginWidgets, ARefusalLeavesNothingBehind)
{
    auto& window = app.open_window();
    QWidget page;
    const auto refusal = [&](const char* id, QWidget* offered) {
        return error_of([&] { window.plugin_add_page(id, "Mods", offered); });
    };
    EXPECT_EQ(refusal("  ", &page), "Button id must be a non-empty string");
    EXPECT_EQ(refusal("launcher.pagebutton.home", &page), "Button id launcher.pagebutton.home already exists");
    EXPECT_EQ(refusal("mods", window.home_page()), "Page is already registered");
    EXPECT_EQ(refusal("mods", nullptr), "Page must be a QWidget");
    EXPECT_EQ(error_of([&] { window.plugin_replace_homepage(window.home_page()); }), "Homepage must be a new widget.");
    EXPECT_FALSE(window.toolbar->is_button_id_exist("mods"));
    // A refused page is not taken over: it still has no parent and belongs to the caller.
    EXPECT_EQ(page.parent(), nullptr);
}

TEST_F(PluginWidgets, TheLastPageIsRestoredWhenItArrivesAndOutlastsQuitting)
{
    app.settings_manager().set(PageBarSettings{.focus_at_after_restart = true, .last_focused_page = "mods"});
    app.settings_manager().save();
    auto& window = app.open_window();
    window.plugin_add_page("other", "Other", new QWidget);
    EXPECT_EQ(window.central->currentWidget(), window.home_page());

    auto* page = new QWidget;
    const auto remove = window.plugin_add_page("mods", "Mods", page);
    EXPECT_EQ(window.central->currentWidget(), page);

    // Removing the current page otherwise saves Home as the last page. Once quitting has begun
    // that must not happen, or "mods" would be forgotten before the next start.
    window.prepare_to_quit();
    remove();
    EXPECT_EQ(saved<PageBarSettings>().last_focused_page, "mods");
}

TEST_F(PluginWidgets, TheLastPageIsNotRestoredOnceThePlayerHasChosenAnother)
{
    app.settings_manager().set(PageBarSettings{.focus_at_after_restart = true, .last_focused_page = "mods"});
    auto& window = app.open_window();
    // Home is already showing, but the click still counts as a choice, so the arrival of "mods"
    // does not take the focus.
    window.home_button->click();
    window.plugin_add_page("mods", "Mods", new QWidget);
    EXPECT_EQ(window.central->currentWidget(), window.home_page());
}

TEST_F(PluginWidgets, HomePagesAreUndoneInAnyOrder)
{
    auto& window = app.open_window();
    auto* newer = new QWidget;
    const auto restore_older = window.plugin_replace_homepage(new QWidget);
    const auto restore_newer = window.plugin_replace_homepage(newer);

    // The older replacement is undone while the newer one covers it, so the newer one stays.
    // Undoing that must then lead to the built-in page, not back to the older.
    restore_older();
    window.home_button->click();
    EXPECT_EQ(window.central->currentWidget(), newer);
    restore_newer();
    EXPECT_EQ(window.central->currentWidget(), window.built_in_home_page);
}

TEST_F(PluginWidgets, APluginMayDeleteItsOwnWidgets)
{
    auto& window = app.open_window();
    auto* page = new QWidget;
    auto* home = new QWidget;
    const auto remove = window.plugin_add_page("mods", "Mods", page);
    const auto restore = window.plugin_replace_homepage(home);
    window.toolbar->focus_button("mods");

    // Here the widgets go before their undo functions are called. The "mods" button disappears
    // once the event loop runs, and the later undo calls must cope with widgets that are gone.
    delete page;
    delete home;
    delete window.plugin_add_toolbar_button("bare");
    window.toolbar->update_all();
    ASSERT_TRUE(wait_until([&] { return !window.toolbar->is_button_id_exist("mods"); }));
    remove();
    restore();
    EXPECT_EQ(window.central->currentWidget(), window.built_in_home_page);
    EXPECT_TRUE(window.home_button->isChecked());
}

TEST_F(PluginWidgets, OtherThreadsAreRefused)
{
    auto& window = app.open_window();
    QWidget page;
    const std::function<void()> calls[]{
        // The first two entries are called here, on the GUI thread, and what is stored is the undo
        // function that each returns. So the worker tries two undos and seven fresh calls.
        window.plugin_add_page("mods", "Mods", new QWidget),
        window.plugin_replace_homepage(new QWidget),
        [&] { window.plugin_add_page("late", "Late", &page); },
        [&] { window.plugin_replace_homepage(&page); },
        [&] { window.plugin_add_toolbar_button("late"); },
        [&] { window.plugin_confirm("", ""); },
        [&] { window.plugin_prompt_text("", ""); },
        [&] { window.plugin_select_file(""); },
        [&] { window.plugin_select_directory(""); },
    };
    start_worker("plugin", [&] {
        for (const auto& call : calls)
            EXPECT_EQ(error_of(call), "Plugin GUI APIs must be called on the GUI thread.");
    }).wait();
}

TEST_F(PluginWidgets, DialogsTellAnAnswerFromACancellation)
{
    auto& window = app.open_window();
    dialogs.drive<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_FALSE(window.plugin_confirm("Title", "Sure?"));
    EXPECT_EQ(window.plugin_prompt_text("Title", "Name"), std::nullopt);
    EXPECT_EQ(window.plugin_select_file("Title"), std::nullopt);

    dialogs.answer(QMessageBox::Yes);
    // Accepting an empty text is an answer, an empty string in place of "offered"; a cancelled
    // prompt gives std::nullopt.
    dialogs.enter_text("");
    dialogs.choose({app.default_game_dir()});
    EXPECT_TRUE(window.plugin_confirm("Title", "Sure?"));
    EXPECT_EQ(window.plugin_prompt_text("Title", "Name", "offered"), QString());
    EXPECT_EQ(window.plugin_select_directory("Title"), app.default_game_dir());
}

} // namespace
} // namespace brackwood
