/*
 * Drives a real PluginsDialog through its widgets and checks the list, the details pane, the saved
 * settings and the geometry. A test usually writes its plugins as files first and then calls
 * open(), which loads the folder before it builds the dialog; what is written later appears only
 * after a click on the reload button. The fixture owns the dialog, names() reads it, and a further
 * open() replaces it.
 */
#include "pages/plugins/plugins_dialog.hpp"

#include "pages/plugins/plugin_details.hpp"
#include "support/dialog_driver.hpp"
#include "support/python_session.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QMovie>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QtMath>

namespace brackwood {
namespace {

constexpr const char* IDLE = "def setup(context): pass";

/// One pixel, red and then blue.
constexpr char BLINKING_GIF[] = "GIF89a\1\0\1\0\x80\0\0\xff\0\0\0\0\xff!\xff\x0bNETSCAPE2.0\3\1\0\0\0"
                                "!\xf9\4\0\2\0\0\0,\0\0\0\0\1\0\1\0\0\2\2\x44\1\0"
                                "!\xf9\4\0\2\0\0\0,\0\0\0\0\1\0\1\0\0\2\2\x4c\1\0;";

class PluginsDialogTest : public PythonTest {
protected:
    // The new dialog is built before the assignment destroys the one from an earlier call, so for
    // a moment both exist. Widget pointers taken from the earlier dialog dangle afterwards.
    PluginsDialog& open()
    {
        app.plugin_manager().load_plugins();
        dialog = std::make_unique<PluginsDialog>(app, app.plugin_manager());
        dialog->show();
        return *dialog;
    }

    std::vector<QString> names() const
    {
        // A row's text can go on below the name, so only the part before the first line break is
        // kept.
        std::vector<QString> texts;
        for (int row = 0; row < dialog->plugin_list->count(); ++row)
            texts.push_back(dialog->plugin_list->item(row)->text().section('\n', 0, 0));
        return texts;
    }

    std::unique_ptr<PluginsDialog> dialog;
};

TEST_F(PluginsDialogTest, SearchesAndFiltersTheSortedList)
{
    // The folder holds no plugin yet, so the two written next can only get into the list through
    // the reload.
    EXPECT_EQ(open().empty_title->text(), "No plugins loaded");
    write_plugin(app.plugins_dir(), "road", IDLE, "name = 'Straße'\ndescription = '# Paved'");
    write_plugin(app.plugins_dir(), "zulu", IDLE, "name = 'alpha'");
    dialog->reload_button->click();
    // By folder, "road" would come before "zulu", and by plain character codes 'S' (0x53) before
    // 'a' (0x61). This order therefore needs a comparison of the displayed names that does not put
    // capitals first.
    EXPECT_THAT(names(), ElementsAre("alpha", "Straße"));
    EXPECT_EQ(dialog->details->description_browser->toPlainText(), "This plugin does not provide a description.");

    // The first query matches only if its outer spaces are dropped and ß is folded to ss. The
    // second runs from the end of the name into the text searched after it, and the third is the
    // plugin's folder and not its displayed name.
    for (const auto* query : {" STRASSE ", "ße test", "road"}) {
        dialog->search_edit->setText(query);
        EXPECT_THAT(names(), ElementsAre("Straße")) << query;
    }
    EXPECT_EQ(dialog->count_label->text(), "1 of 2 plugins");
    // The description is '# Paved', so the missing '#' shows that it is rendered as Markdown.
    EXPECT_EQ(dialog->details->description_browser->toPlainText(), "Paved");
    EXPECT_EQ(titled(dialog->details->field_values, "Required API version")->text(), "<0.1,>=0.0.1");

    // Entry 1 lets only enabled plugins through. Neither plugin has been enabled, so the list
    // empties and the stack turns to page 0, which holds the empty title.
    dialog->filter_combo->setCurrentIndex(1);
    EXPECT_EQ(dialog->details_stack->currentIndex(), 0);
    EXPECT_EQ(dialog->empty_title->text(), "No matching plugins");
    // The dialog stays open over the change, so texts already on show have to be translated in
    // place, with the chosen filter kept.
    app.i18n().set_language("zh-TW");
    EXPECT_EQ(dialog->empty_title->text(), "沒有符合的外掛");
    EXPECT_EQ(dialog->filter_combo->currentText(), "已啟用");
}

TEST_F(PluginsDialogTest, EnablesThePluginAndKeepsItSelectedOverAReload)
{
    write_plugin(app.plugins_dir(), "a", "def setup(context): raise ValueError");
    write_plugin(app.plugins_dir(), "b", IDLE);
    auto* toggle = open().details->toggle_plugin_button;
    const auto* folder = dialog->details->open_plugin_button;
    // The same x and a greater y mean that the toggle sits straight below the folder button.
    EXPECT_EQ(toggle->x(), folder->x());
    EXPECT_GT(toggle->y(), folder->y());
    toggle->click();
    // Plugin "a" raises in its setup, so it stays off, and the button has to become usable again
    // for another try.
    EXPECT_TRUE(toggle->isEnabled() && toggle->text() == "Enable plugin");

    dialog->plugin_list->setCurrentRow(1);
    toggle->click();
    dialog->reload_button->click();
    // Row 1 is "b". A reload that fell back to the first row would show "a" here, and the button's
    // text would then belong to the wrong plugin.
    EXPECT_EQ(dialog->plugin_list->currentRow(), 1);
    EXPECT_EQ(toggle->text(), "Disable plugin");
    EXPECT_EQ(dialog->details->status_label->text(), "Enabled");
    // Reading the file again replaces the values in memory, so the next line proves what was
    // written: "b" is there, and the failed "a" is not.
    app.settings_manager().load();
    EXPECT_THAT(app.settings_manager().get<PluginSettings>().enabled, ElementsAre("test:b"));
}

TEST_F(PluginsDialogTest, WarnsOnceAndRemembersThat)
{
    open();
    ASSERT_TRUE(wait_until([&] { return !app.ui().warnings().empty(); }));
    // The second dialog must rely on the flag as it was saved, not on what the first one left in
    // memory.
    app.settings_manager().load();
    open();
    // The warning comes some time after open() returns, so a second one gets its chance to appear
    // before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_THAT(app.ui().warnings(), ElementsAre(HasSubstr("Only enable plugins from sources you trust.")));
}

TEST_F(PluginsDialogTest, AnimatesAGifOnlyWhileItIsVisible)
{
    const auto folder = write_plugin(app.plugins_dir(), "a", IDLE, "icon = 'icon.GIF'");
    // The length is passed because the data contains zero bytes, at which a C string would end;
    // the 1 taken off is the literal's own terminator.
    write_file(folder / "icon.GIF", {BLINKING_GIF, sizeof BLINKING_GIF - 1});
    const auto* icon = open().details->plugin_icon;
    EXPECT_EQ(icon->pixmap().size(), QSize(48, 48));
    // The single pixel is scaled up to 48 x 48, so its middle has the colour of the whole frame.
    // Blue is the second frame, which only a running animation reaches.
    EXPECT_TRUE(wait_until([&] { return icon->pixmap().toImage().pixelColor(24, 24) == Qt::blue; }));
    dialog->hide();
    EXPECT_EQ(dialog->findChild<QMovie*>()->state(), QMovie::NotRunning);
}

TEST_F(PluginsDialogTest, ALongDescriptionScrollsWithTheDetailsBelowButtonsThatStayInSight)
{
    std::string lines;
    for (int line = 0; line < 30; ++line)
        lines += "- A line of its own\n";
    write_plugin(app.plugins_dir(), "a", IDLE, "description = '''" + lines + "'''");
    const auto* browser = open().details->description_browser;
    const auto* pane = dialog->details->viewport();
    // As on a screen of 800 x 600, and at the smallest size of the dialog.
    for (const QSize size : {QSize(780, 560), dialog->minimumSize()}) {
        dialog->resize(size);
        EXPECT_TRUE(wait_until([&] { return dialog->details->verticalScrollBar()->isVisible(); })) << size.height();
        // The browser is as tall as its whole document, which leaves the scrolling to the pane
        // around it. Otherwise one scroll bar would sit inside another.
        EXPECT_GE(browser->height(), browser->document()->size().height()) << size.height();
        EXPECT_FALSE(browser->verticalScrollBar()->isVisible()) << size.height();
        for (const QWidget* button : {dialog->details->open_plugin_button, dialog->details->toggle_plugin_button}) {
            // The button's rectangle is moved into the viewport's coordinates. Lying inside them
            // means that it is in sight without scrolling.
            EXPECT_TRUE(pane->rect().contains(QRect(button->mapTo(pane, QPoint()), button->size())))
                << size.height() << ": " << to_std(qobject_cast<const QPushButton*>(button)->text());
        }
    }
}

TEST_F(PluginsDialogTest, ItsOwnIconsFollowAChangeOfThemeWhileItIsOpen)
{
    write_plugin(app.plugins_dir(), "a", IDLE);
    // Icons are compared by the pixels they draw, as QIcon has no comparison of its own.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(24, 24).toImage(); };
    const auto icons = [&](const PluginsDialog& shown) {
        return std::vector{picture(shown.reload_button->icon()), picture(shown.folder_button->icon()),
                           picture(shown.details->open_plugin_button->icon()),
                           picture(shown.plugin_list->item(0)->icon()), shown.details->plugin_icon->pixmap().toImage()};
    };
    app.apply_theme("light");
    // The fixture's dialog opens under the light theme and stays open through the change, while a
    // second one built under the dark theme supplies the pictures to expect.
    const auto light = icons(open());
    app.apply_theme("dark");
    const PluginsDialog fresh(app, app.plugin_manager());
    EXPECT_NE(icons(fresh), light) << "The themes tint the icons alike, so this shows nothing.";
    EXPECT_EQ(icons(*dialog), icons(fresh));
}

TEST_F(PluginsDialogTest, OnAScreenSmallerThanItselfItLiesWhollyOnItWithItsButtons)
{
    open();
    const QRect room = dialog->screen()->availableGeometry();
    // On a wider screen the dialog would fit anyway and the checks below would prove nothing, so
    // the test stops here.
    ASSERT_LT(room.width(), 960) << "The test's screen is narrower than the dialog would be.";
    EXPECT_TRUE(room.contains(dialog->frameGeometry()));
    for (const QWidget* button : std::initializer_list<const QWidget*>{
             dialog->reload_button, dialog->folder_button, dialog->buttons->button(QDialogButtonBox::Close)}) {
        EXPECT_TRUE(room.contains(QRect(button->mapToGlobal(QPoint()), button->size())))
            << to_std(qobject_cast<const QPushButton*>(button)->text());
    }
}

TEST_F(PluginsDialogTest, TheButtonsAndADescriptionThatWrapsAreWholeAtEveryWidthInEitherLanguage)
{
    write_plugin(app.plugins_dir(), "a", IDLE, "name = 'A'");
    write_plugin(
        app.plugins_dir(), "b", IDLE,
        "name = 'B'\ndescription = 'Copies every world of the profile into a dated archive before each launch, "
        "and keeps the last ten copies so that a broken world can always be brought back. It also offers a "
        "button to restore.'");
    for (const char* language : {"en", "zh-TW"}) {
        app.i18n().set_language(language);
        open().plugin_list->setCurrentRow(1);
        const auto* browser = dialog->details->description_browser;
        // This is the widget that scrolls, not the viewport, so the check below asks whether the
        // layout cuts a button off, not whether the button is in sight.
        const QWidget* content = dialog->details->widget();
        // Each width wraps the description anew, and the narrower ones need the details' scroll bar, which narrows it.
        for (int width = 800; width >= dialog->minimumWidth(); width -= 7) {
            dialog->resize(width, 600);
            // The layout and the scroll bar settle in events that follow the resize, so the loop
            // has to run before anything is measured.
            QTest::qWait(5);
            for (const QWidget* button : {dialog->details->open_plugin_button, dialog->details->toggle_plugin_button}) {
                EXPECT_TRUE(content->rect().contains(QRect(button->mapTo(content, QPoint()), button->size())))
                    << language << " at " << width << ": " << to_std(qobject_cast<const QPushButton*>(button)->text());
            }
            // A document's height can be a fraction while a widget's is whole: a text 101.5 high
            // needs 102.
            const int text_height = qCeil(browser->document()->size().height());
            EXPECT_GE(browser->height(), text_height) << language << " at " << width;
            // While the details scroll, the description takes no more room than its text.
            if (dialog->details->verticalScrollBar()->isVisible())
                EXPECT_LE(browser->height(), text_height) << language << " at " << width;
        }
    }
}

TEST_F(PluginsDialogTest, OpensThePluginsFolderAfterCreatingIt)
{
    const DialogDriver desktop;
    open().folder_button->click();
    // canonical() throws for a path that does not exist, so this also proves that the folder is
    // there by now.
    EXPECT_THAT(desktop.opened_urls(), ElementsAre(QUrl::fromLocalFile(to_qt(fs::canonical(app.plugins_dir())))));
}

TEST_F(PluginsDialogTest, SurvivesBeingClosedUnderAPluginsCode)
{
    // Its setup deletes the dialog whose button started it, while that button's click is still
    // being handled.
    write_plugin(app.plugins_dir(), "a", R"py(
        from PyQt6 import sip
        from PyQt6.QtWidgets import QApplication
        def setup(context):
            sip.delete(next(each for each in QApplication.topLevelWidgets() if each.objectName() == "pluginsDialog"))
    )py");
    open();
    // The plugin will delete the dialog, so the unique_ptr has to let go of it first or it would
    // be deleted twice. A QPointer does not own its object and turns null when the object dies.
    QPointer closed(dialog.release());
    closed->details->toggle_plugin_button->click();
    EXPECT_TRUE(closed.isNull() && find_plugin("a")->enabled());

    // The plugin is enabled by now, so the reload runs its setup again and this dialog is deleted
    // from within the click on another button.
    closed = new PluginsDialog(app, app.plugin_manager());
    closed->reload_button->click();
    EXPECT_TRUE(closed.isNull());
}

} // namespace
} // namespace brackwood
