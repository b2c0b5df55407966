/*
 * Fills the two sub-pages that only show something: the project description, set anew at each
 * showing, and the launcher's log. Log lines always go into collected_ first and reach the view
 * through append_collected, either when the page is shown or when the batch timer fires.
 */
#include "pages/settings/info_pages.hpp"

#include "core_lib/log/capture.hpp"
#include "pages/gui_app.hpp"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace brackwood {
namespace {

// How long the first new line waits for others to join it.
constexpr std::chrono::milliseconds BATCH_INTERVAL(100);

} // namespace

AboutSubPage::AboutSubPage(GuiApp& app)
    : SettingsSubPage(app, app.tr_text("About"), true), description_(new QTextBrowser)
{
    description_->setObjectName("settingsDescription");
    description_->setOpenExternalLinks(true);
    content_layout->addWidget(named_label(LAUNCHER_NAME, "settingsBrand"));
    content_layout->addWidget(
        named_label(app.tr_text("Version: {version}", {{"version", LAUNCHER_VERSION}}), "settingsVersion"));
    content_layout->addWidget(description_, 1);
}

void AboutSubPage::showEvent(QShowEvent* event)
{
    // On each showing, because links keep the colour of the theme that was in force when the text was set.
    // A catalogue cannot know where this build's repository is, so its description links to it by placeholder.
    const auto translated = app_.tr_text(LAUNCHER_DESCRIPTION_MARKDOWN_KEYWORD, {{"repo_url", MAIN_REPO_URL}});
    // Getting the keyword itself back means that the catalogue has no description, so the built-in
    // one is used.
    description_->setMarkdown(translated == LAUNCHER_DESCRIPTION_MARKDOWN_KEYWORD ? LAUNCHER_DESCRIPTION_MARKDOWN
                                                                                  : translated);
    SettingsSubPage::showEvent(event);
}

LogSubPage::LogSubPage(GuiApp& app) : SettingsSubPage(app, app.tr_text("Log View"), true), view_(new QPlainTextEdit)
{
    view_->setObjectName("settingsLogText");
    view_->setReadOnly(true);
    // Without this the document would record an undo step for appended text that nobody can undo.
    view_->setUndoRedoEnabled(false);
    content_layout->addWidget(view_, 1);

    auto& capture = app.log_capture_handler();
    // Lines from before this page existed; they wait in collected_ until it is first shown.
    for (const auto& line : capture.get_messages())
        collected_ << to_qt(line);
    connect(&capture.emitter, &LogEmitter::message_emitted, this, &LogSubPage::collect);

    batch_timer_.setSingleShot(true);
    connect(&batch_timer_, &QTimer::timeout, this, &LogSubPage::append_collected);
}

void LogSubPage::showEvent(QShowEvent* event)
{
    append_collected();
    SettingsSubPage::showEvent(event);
}

void LogSubPage::collect(const QString& line)
{
    collected_ << line;
    // A running timer is not restarted, or a steady stream of lines would put the update off for
    // ever. Lines at 0, 30 and 90 ms are appended together at about 100 ms; one at 120 ms starts
    // the next batch.
    if (isVisible() && !batch_timer_.isActive())
        batch_timer_.start(BATCH_INTERVAL);
}

void LogSubPage::append_collected()
{
    // The exchange empties the list while reading it, so no line is appended twice. The check
    // matters because appending an empty text would add a blank line.
    if (!collected_.isEmpty())
        view_->appendPlainText(std::exchange(collected_, {}).join('\n'));
}

} // namespace brackwood
