/*
 * Gives window tests an application and a dialog driver, plus a way to check what reached disk.
 */
#pragma once

#include "support/dialog_driver.hpp"
#include "support/expect.hpp"
#include "support/test_app.hpp"
#include "window/main_window.hpp"

#include <QStackedWidget>

namespace brackwood {

class WindowFixture : public testing::Test {
protected:
    /// As the file has it.
    template <class Record>
    Record saved() const
    {
        // A fresh manager sees only persisted values, not the app's in-memory ones.
        SettingsManager settings(app.root_settings_dir());
        register_launcher_sections(settings);
        settings.load();
        return settings.get<Record>();
    }

    // Declared before app, so it is constructed first and destroyed last.
    DialogDriver dialogs;
    TestApp app;
};

} // namespace brackwood
