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
    PageBarSettings saved_page_bar() const
    {
        SettingsManager saved(app.root_settings_dir());
        register_launcher_sections(saved);
        saved.load();
        return saved.get<PageBarSettings>();
    }

    DialogDriver dialogs;
    TestApp app;
};

} // namespace brackwood
