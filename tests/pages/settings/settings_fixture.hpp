/*
 * Opens the launcher's main window at its settings page and gives tests a player's moves there,
 * which are to open a card, press a button by its text and go back.
 */
#pragma once

#include "pages/settings/settings_page.hpp"
#include "window/window_fixture.hpp"

#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace brackwood {

/// The real window, on its Settings page.
class SettingsFixture : public WindowFixture {
protected:
    SettingsFixture()
    {
        // Writes the file once, so that a test has a text to compare with before its first edit.
        app.settings_manager().save();
        window.open_settings_page->click();
        QCoreApplication::processEvents();
    }

    void open(const QString& card_title) const
    {
        for (auto* card : page.main_page->findChildren<SettingsItem*>()) {
            if (card->findChild<QLabel*>("settingsItemTitle")->text() == card_title)
                QTest::mouseClick(card, Qt::LeftButton);
        }
        // ASSERT leaves only this function, so the calling test goes on after a failure.
        ASSERT_FALSE(at_main_page()) << "No card is called " << to_std(card_title);
    }

    void press(const QString& text) const
    {
        for (auto* button : page.stack->currentWidget()->findChildren<QPushButton*>()) {
            if (button->text() == text)
                return QTest::mouseClick(button, Qt::LeftButton);
        }
        FAIL() << "No button says " << to_std(text);
    }

    void go_back() const { press("←"); }
    bool at_main_page() const { return page.stack->currentWidget() == page.main_page; }
    // The path is that of the settings file itself, in spite of the accessor's name.
    std::string settings_file() const { return read_file(app.root_settings_dir()); }

    // Both references are set before the constructor's body uses them, and the window has to come
    // first because the page is taken from it.
    LauncherMainWindow& window = app.open_window();
    SettingsPage& page = *window.settings_page;
};

} // namespace brackwood
