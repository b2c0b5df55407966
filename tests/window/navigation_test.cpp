/*
 * Opens the launcher's window and checks how its page bar and pages behave: button order and size,
 * text wrapping, room for controls, saved position, menu and language. Where the bar is moved or
 * the window resized, the event loop runs before anything is measured, since restyling, layout and
 * saving follow from there. Pages are reached by clicking a button or by focus_button() with its
 * id. The window's own size is checked along with its contents, so that a page cannot pass by
 * pushing the window larger.
 */
#include "pages/create_profile/create_profile_page.hpp"
#include "pages/manage_profiles/manage_profile_page.hpp"
#include "pages/manage_profiles/profile_editor.hpp"
#include "pages/settings/settings_page.hpp"
#include "pages/settings/settings_widgets.hpp"
#include "window/home_page.hpp"
#include "window/window_fixture.hpp"

#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace brackwood {
namespace {

using Navigation = WindowFixture;

TEST(PageBar, OffersTheTestPageOnlyInDebugModeAndEveryPageFitsTheWindow)
{
    for (const bool debug : {false, true}) {
        const DialogDriver dialogs;
        TestApp app({.debug = debug});
        app.apply_theme();
        auto& window = app.open_window();
        std::vector<QWidget*> tab_order{window.home_button};
        // The focus chain is a ring, so the walk starts at Home and ends on coming back to it. The
        // buttons met on the way must be in the same order as on the bar.
        for (auto* next = window.home_button->nextInFocusChain(); next != window.home_button;
             next = next->nextInFocusChain()) {
            if (qobject_cast<PageButton*>(next))
                tab_order.push_back(next);
        }
        QStringList names;
        std::vector<QWidget*> placed;
        for (auto* action : window.toolbar->actions()) {
            // The bar also holds things that are not page buttons, such as the spacer; the cast
            // gives null for those.
            auto* button = qobject_cast<PageButton*>(window.toolbar->widgetForAction(action));
            if (!button)
                continue;
            placed.push_back(button);
            names << button->toolTip();
            button->click();
            QCoreApplication::processEvents();
            EXPECT_TRUE(button->page()->isVisible());
            // A page whose minimum size is too large would make the window grow, so the size is
            // checked after each click.
            EXPECT_EQ(window.size(), QSize(800, 600));
        }
        EXPECT_EQ(names.join(','), QString("Home,%1Create Profile,Launch Profile,Manage Profiles,Settings,Accounts")
                                       .arg(debug ? "Tests," : ""));
        EXPECT_EQ(tab_order, placed);
    }
}

TEST_F(Navigation, ButtonsFitTheSideThatTheBarIsOn)
{
    auto& window = app.open_window();
    // Without an icon there is only the title to show, so this button is wider: 150, against the
    // 60 by 60 of an icon button.
    auto* text_only = window.toolbar->add_button("mods", "Mods");
    window.toolbar->update_all();
    EXPECT_EQ(text_only->width(), 150);
    EXPECT_EQ(window.home_button->size(), QSize(60, 60));
    EXPECT_EQ(window.home_button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(window.home_button->toolTip(), "Home");

    // Adding a toolbar that the window already has moves it. The new style follows from the event
    // loop, hence the wait.
    window.addToolBar(Qt::TopToolBarArea, window.toolbar);
    EXPECT_TRUE(wait_until([&] { return window.home_button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon; }));
    EXPECT_EQ(window.home_button->maximumWidth(), QWIDGETSIZE_MAX);
}

struct LayoutRequests : QObject {
    explicit LayoutRequests(QObject& watched) { watched.installEventFilter(this); }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }

    int count = 0;
};

/// Every button on the bar that shows at all shows its whole text, or its icon alone with the text as its tool tip.
void expect_no_fragment(LauncherMainWindow& window, const std::string& where)
{
    for (auto* action : window.toolbar->actions()) {
        auto* button = qobject_cast<PageButton*>(window.toolbar->widgetForAction(action));
        // A button that the bar has no room for may be hidden whole; only a visible one can show a
        // cut text.
        if (!button || !button->isVisible())
            continue;
        EXPECT_GE(button->width(), button->sizeHint().width()) << where << ": " << button->toolTip().toStdString();
        EXPECT_EQ(button->toolTip(), button->text().trimmed()) << where;
    }
}

TEST_F(Navigation, NoLabelOfTheBarIsCutToAFragment)
{
    struct Case {
        const char* position;
        const char* language;
        std::vector<const char*> titles; ///< Every third has no icon.
        int width = 800;
    };
    const std::vector<Case> cases{
        {"top", "en", {"Mods", "Servers", "Screenshots"}},
        {"top", "zh-TW", {"模組", "伺服器", "截圖"}},
        {"left", "en", {"Mods", "Servers", "Screenshots"}},
        {"top", "en", {"A page whose title is rather long", "Servers", "A text-only page with a rather long title"}},
        {"bottom", "en", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}},
        {"top", "en", {"Mods", "Servers", "Screenshots"}, 1600},
    };
    auto& window = app.open_window();
    auto* const bar = window.toolbar;
    std::vector<LauncherMainWindow::Undo> added;
    for (const auto& [position, language, titles, width] : cases) {
        const auto where = fmt::format("{} {} {} pages at {}", position, language, titles.size(), width);
        // The pages of the previous case go first, as their ids are used again and an id already
        // on the bar is refused.
        for (const auto& undo : added)
            undo();
        added.clear();
        app.configure<PageBarSettings>([&](auto& settings) { settings.page_bar_position = position; });
        window.apply_page_bar_settings();
        app.apply_language(language);
        for (int i = 0; const char* title : titles) {
            // Titles at index 2, 5, 8 and so on get a null icon: of "Mods", "Servers" and
            // "Screenshots" only the last has none.
            const QIcon icon = i % 3 == 2 ? QIcon() : window.home_button->icon();
            added.push_back(window.plugin_add_page(QString("page%1").arg(i++), title, new QWidget, icon));
        }
        window.resize(width, 600);
        QTest::qWait(50);
        expect_no_fragment(window, where);
        // Up to four titles must all fit, while the fourteen of the "bottom" case may leave some
        // buttons hidden.
        if (titles.size() < 5) {
            for (auto* button : bar->buttons())
                EXPECT_TRUE(button->isVisible()) << where << ": " << button->toolTip().toStdString();
        }
    }
    // Room enough for every word: they stand beside the icons.
    EXPECT_EQ(window.home_button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    window.resize(800, 600);
    QTest::qWait(50);
    // Narrowing the window from 1600 takes the words away again, so the choice of style works in
    // both directions.
    EXPECT_EQ(window.home_button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(window.size(), QSize(800, 600));
    // Fitting the buttons must not lay the bar out for ever.
    const LayoutRequests requests(*bar);
    QTest::qWait(100);
    EXPECT_EQ(requests.count, 0);
}

TEST(PageBar, ATitleWrapsAtWordsAndWithinAWordOnlyWhereItIsWiderAlone)
{
    const QFont font;
    const QFontMetrics metrics(font);
    // The width is measured from the text itself, so that in whatever font the test runs "Shader
    // packs and" just fits and the word after it must go to the next line.
    const int width = metrics.horizontalAdvance("Shader packs and");
    const struct {
        QString title;
        QString lines;
    } cases[]{
        {"Mods", "Mods"},
        {"Shader packs and resource packs", "Shader packs and\nresource packs"},
        {"光影包與資源包", "光影包與資源包"},
    };
    for (const auto& [title, lines] : cases)
        EXPECT_EQ(wrapped_text(title, font, width), lines) << to_std(title);

    // One word wider than the line is the only thing broken within a word, and nothing of it is lost.
    const QString word = "Resourcepackshaderpackdatapackmanager";
    const auto broken = wrapped_text("A " + word, font, width).split('\n');
    // "A" stands on its own line, so more than two lines mean that the long word was split at
    // least once. Joining the pieces gives back the word exactly, so nothing such as a hyphen is
    // put in at a break.
    EXPECT_GT(broken.size(), 2);
    EXPECT_EQ(broken.front(), "A");
    EXPECT_EQ(broken.mid(1).join(""), word);
    for (const auto& line : broken)
        EXPECT_LE(metrics.horizontalAdvance(line), width) << to_std(line);
}

/// Whatever the bar holds, at the smallest size that the window starts at, a page keeps every control at its full size:
/// the Settings cards scroll instead of being squeezed, and a drop-down shows the whole of its longest entry.
TEST_F(Navigation, NoPageCutsItsControlsWhateverTheBarHolds)
{
    // The theme comes first because a style sheet can change the size hints that the checks below
    // compare with.
    app.apply_theme();
    auto& window = app.open_window();
    const auto icon = window.home_button->icon();
    window.plugin_add_page("mods", "Mods", new QWidget, icon);
    window.plugin_add_page("servers", "Servers", new QWidget, icon);
    // Without an icon: on a side, a button as wide as its title would take the room of the page beside it.
    window.plugin_add_page("packs", "Shader packs and resource packs", new QWidget);
    window.plugin_add_page("text mods", "Mods", new QWidget);
    // As the guide's recipe makes it: a button with words and no icon, placed at the end of the bar.
    auto* names = window.plugin_add_toolbar_button("example.names", "Profile names");
    names->setCheckable(false);
    window.toolbar->addWidget(names);

    for (const auto* language : {"en", "zh-TW"}) {
        for (const auto* position : {"top", "left"}) {
            const auto where = fmt::format("{} bar, {}", position, language);
            app.configure<PageBarSettings>([&](auto& settings) { settings.page_bar_position = position; });
            window.apply_page_bar_settings();
            app.apply_language(language);
            window.resize(800, 600);

            window.toolbar->focus_button("launcher.pagebutton.settings");
            QTest::qWait(50);
            const auto cards = window.settings_page->main_page->findChildren<SettingsItem*>();
            // The number of cards is checked because the loop below would pass without testing
            // anything if none were found.
            ASSERT_EQ(cards.size(), 7) << where;
            for (const auto* card : cards)
                EXPECT_GE(card->height(), card->sizeHint().height())
                    << where << ": " << card->accessibleName().toStdString();
            // Under a bar at the top, the cards are taller than the room that is left for them.
            if (position == std::string_view("top"))
                EXPECT_TRUE(
                    window.settings_page->main_page->findChild<QScrollArea*>()->verticalScrollBar()->isVisible())
                    << where;

            window.toolbar->focus_button("launcher.pagebutton.create_profile");
            QTest::qWait(50);
            for (const auto* dropdown : window.create_profile_page->findChildren<QComboBox*>()) {
                ASSERT_GT(dropdown->count(), 0) << where;
                EXPECT_GE(dropdown->width(), dropdown->sizeHint().width())
                    << where << ": " << dropdown->currentText().toStdString();
            }
            EXPECT_EQ(window.size(), QSize(800, 600)) << where;

            // The buttons without an icon keep their width, and are as tall as their lines.
            for (const auto* id : {"packs", "text mods"}) {
                const auto* button = window.toolbar->find_button(id);
                EXPECT_EQ(button->width(), 150) << where << ": " << id;
                EXPECT_GE(button->height(), button->sizeHint().height()) << where << ": " << id;
            }
            // At a width of 150 this title needs more than one line, so the height hint must have
            // room for two at least.
            EXPECT_GE(window.toolbar->find_button("packs")->sizeHint().height(),
                      2 * window.toolbar->find_button("packs")->fontMetrics().lineSpacing())
                << where;

            // The profile editor lies whole inside the window, Save included.
            window.toolbar->focus_button("launcher.pagebutton.manage_profile");
            QTest::qWait(50);
            const QRect inside = window.rect();
            const auto* page = window.manage_profile_page;
            // mapTo() turns the page's own top left corner into window coordinates, so that both
            // rectangles are measured from the same origin.
            EXPECT_TRUE(inside.contains(QRect(page->mapTo(&window, QPoint()), page->size()))) << where;
            EXPECT_GE(page->width(), page->minimumSizeHint().width()) << where;
            const auto* save = page->editor->save_button;
            EXPECT_TRUE(inside.contains(QRect(save->mapTo(&window, QPoint()), save->size()))) << where;
            EXPECT_EQ(window.size(), QSize(800, 600)) << where;
        }
    }
}

TEST_F(Navigation, AMovedBarIsSavedAndAnUnmovedOneIsNot)
{
    auto& window = app.open_window();
    // Saving with the bar where it already was must not write anything: not even the settings path
    // comes to exist.
    window.save_page_bar_position();
    EXPECT_FALSE(path_exists(app.root_settings_dir()));

    // The top shares its corner with the left, so going there moves nothing.
    for (const auto& [name, area] : {std::pair("top", Qt::TopToolBarArea), {"bottom", Qt::BottomToolBarArea}}) {
        window.addToolBar(area, window.toolbar);
        EXPECT_TRUE(wait_until([&] {
            // Nothing has been saved before the first move, so the path is checked before the
            // settings are read.
            return path_exists(app.root_settings_dir()) && saved<PageBarSettings>().page_bar_position == name;
        })) << name;
    }
}

TEST_F(Navigation, ThePageChangesEvenWhenSavingFails)
{
    const LogRecorder log;
    auto& window = app.open_window();
    // A directory with something in it now stands at the settings path, so the save that goes with
    // changing the page fails and is logged, while the page itself still changes.
    fs::create_directories(app.root_settings_dir() / "in the way");
    auto* page = new QWidget;
    window.plugin_add_page("mods", "Mods", page);

    window.toolbar->focus_button("mods");
    EXPECT_EQ(window.central->currentWidget(), page);
    EXPECT_THAT(log.text(), HasSubstr(":ERROR:"));

    // A page that was never registered is refused before the given button is checked, so Home
    // stays unchecked while "mods" is current.
    QWidget stranger;
    EXPECT_EQ(error_of([&] { window.set_current_page(&stranger, window.home_button); }), "Page is not registered");
    EXPECT_FALSE(window.home_button->isChecked());
}

TEST_F(Navigation, OnlyMacOsHasAMenuAndItsAboutEntryOpensTheAboutPage)
{
    auto& window = app.open_window();
    // The platform is passed in, so both outcomes can be tested on one system. The check uses
    // menuWidget() because menuBar() would create a menu bar when there is none.
    window.add_mac_os_about_menu({.platform_name = "windows"});
    EXPECT_EQ(window.menuWidget(), nullptr);

    window.add_mac_os_about_menu({.platform_name = "darwin"});
    window.menuBar()->actions().at(0)->menu()->actions().at(0)->trigger();
    EXPECT_TRUE(window.settings_page->about_page->isVisible());
}

TEST_F(Navigation, ANewLanguageReachesTheBuiltInTextsOnly)
{
    auto& window = app.open_window();
    // Its title is the same word as a built-in one, so translating by text alone would change it
    // too; it must stay " Home".
    const auto* foreign = window.toolbar->add_button("mine", "Home");
    app.apply_language("en");
    // The window is in English to begin with, so applying it again opens no message; the real
    // change below gives exactly one.
    EXPECT_THAT(dialogs.shown(), IsEmpty());

    app.apply_language("zh-TW");
    EXPECT_EQ(window.home_button->text(), " 首頁");
    EXPECT_EQ(window.home_button->toolTip(), "首頁");
    EXPECT_EQ(window.built_in_home_page->version_label->text(), QString("目前版本：") + LAUNCHER_VERSION);
    EXPECT_EQ(foreign->text(), " Home");
    EXPECT_THAT(dialogs.messages(), ElementsAre(HasSubstr("語言")));
}

} // namespace
} // namespace brackwood
