#pragma once

#include "core_lib/i18n.hpp"
#include "pages/launch/log_view.hpp"
#include "pages/launch/process_watcher.hpp"

#include <QMainWindow>

class QLabel;
class QPushButton;

namespace brackwood {

class GuiApp;
class OutputFile;

using GameFinishedCallback = std::function<void(const std::string& profile_id, int exit_code)>;

struct ProcessLogOptions {
    QString title = tr_key("Game Log");
    QWidget* parent = nullptr;
    GameFinishedCallback finished_callback; ///< Called once, after the report of a crash has been closed.
    std::string access_token;               ///< Concealed wherever the game prints it.
};

/// The output of one game. It follows the game from its construction, shown or not; closing only hides it.
class ProcessLogWindow : public QMainWindow {
    Q_OBJECT

public:
    ProcessLogWindow(GuiApp& app, std::shared_ptr<Process> process, std::string profile_id,
                     ProcessLogOptions options = {});

    /// Adds a note of the launcher's own.
    void append_message(std::string message);

    /// Takes the widget over, and shows everything stored so far in it. Throws `TypeError` when there is none.
    void set_output_widget(LogViewer viewer);

    void kill_process();
    void save_log();
    /// Writes the exit report's standard-error lines whole, which its box shows cut.
    void save_report(QWidget& report);

    /// At most `MAX_LOG_LINES`, and `MAX_LOG_BYTES` of messages. After a trim the first is a "truncated" marker.
    const LogLines& lines() const { return lines_; }
    /// The latest line of standard error that is not blank, without the white space around it.
    std::optional<std::string> last_error_message() const;
    QPlainTextEdit* log_output() const { return view_->widget(); }

    GuiApp& app;
    const std::shared_ptr<Process> process;
    const std::string profile_id;
    QLabel* const status_label;
    QPushButton* const kill_button;
    QPushButton* const save_log_button;
    GameFinishedCallback finished_callback;

private:
    void build_layout();
    void ask_for_viewer();
    void process_output(Process::Stream stream, const std::optional<std::string>& text);
    void remember_error_line(const std::string& text);
    void append_output(LogLine line);
    void trim_lines();
    /// What the box after a save says.
    struct SavedTexts;
    std::optional<QString> chosen_file(QWidget* parent, const char* caption, const char* proposed_name);
    void write_and_tell(QWidget* parent, const QString& file_name, const SavedTexts& texts,
                        const std::function<void(OutputFile& file)>& write);
    void process_finished(int exit_code);
    void report_crash(int exit_code);

    LogLines lines_;
    std::size_t stored_bytes_ = 0; ///< Of the messages in `lines_`.
    std::int64_t trimmed_line_count_ = 0;
    std::deque<std::string> stderr_lines_;
    bool killed_by_user_ = false;
    std::shared_ptr<LogView> view_; ///< Held across each call, in which a plugin's viewer may replace itself.
    std::optional<ProcessWatcher> watcher_;
};

} // namespace brackwood
