#pragma once

#include "pages/settings/settings_widgets.hpp"

#include <QTimer>

class QPlainTextEdit;
class QTextBrowser;

namespace brackwood {

class AboutSubPage : public SettingsSubPage {
public:
    explicit AboutSubPage(GuiApp& app);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTextBrowser* const description_;
};

/// The launcher's own log. New lines are only collected while it is hidden, and reach the view in batches.
class LogSubPage : public SettingsSubPage {
public:
    explicit LogSubPage(GuiApp& app);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void collect(const QString& line);
    void append_collected();

    QPlainTextEdit* const view_;
    QStringList collected_;
    QTimer batch_timer_;
};

} // namespace brackwood
