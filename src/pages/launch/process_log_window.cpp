/*
 * Stores what one game prints and shows it as it comes. Each piece of output passes from the
 * watcher through the plugins' output hook into `lines_`, which is kept within its limits, and
 * from there to the view. Non-blank lines of standard error are also kept apart, as they came, for
 * the last error and the exit report. The built-in viewer is in place before a plugin is asked for
 * its own, and the watcher starts last. When the game has ended, the exit is noted, a crash is
 * reported, and then the callback runs.
 */
#include "pages/launch/process_log_window.hpp"

#include "core_lib/common/date_time.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/qt/async.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "core_lib/qt/widgets.hpp"
#include "pages/gui_app.hpp"

#include <QBoxLayout>
#include <QFileDialog>

#include <ranges>

namespace brackwood {

namespace {

// The exit report covers at most this many of the latest lines, however much of the log itself has
// been trimmed.
constexpr std::size_t MAX_STDERR_LINES = 500;

std::string local_time_text()
{
    // Whole seconds only, and a zero offset written as "+00:00" in place of "Z".
    auto text = DateTime::local(std::chrono::floor<std::chrono::seconds>(utc_now())).text();
    return replace_all(text, "Z", "+00:00");
}

/// `text` names the button that saves the whole line.
CutMark cut_mark_of(const GuiApp& app, const char* text)
{
    // The mark holds a reference and a bare pointer, so `app` must outlive it and `text` must be a
    // literal or live as long.
    return [&app, text](std::size_t count) { return ' ' + to_std(app.tr_text(text, {{"count", count}})); };
}

CutMark log_cut_mark(const GuiApp& app)
{
    return cut_mark_of(app, tr_key("… {count} more characters (Save Log keeps the whole line)"));
}

} // namespace

struct ProcessLogWindow::SavedTexts {
    const char* title;
    const char* saved;  ///< With the `file_name`.
    const char* failed; ///< With the `error`.
};

// The built-in viewer goes into `view_` here, so `log_output()` has a widget for the layout, and a
// failing hook leaves a working window. The process is read through `this->process`, since the
// parameter of that name has been moved from by then.
ProcessLogWindow::ProcessLogWindow(GuiApp& app, std::shared_ptr<Process> process, std::string profile_id,
                                   ProcessLogOptions options)
    : QMainWindow(options.parent), app(app), process(std::move(process)), profile_id(std::move(profile_id)),
      status_label(plain_label(app.tr_text("Running (PID {pid})", {{"pid", this->process->pid()}}), this)),
      kill_button(new QPushButton(app.tr_text("Kill Process"), this)),
      save_log_button(new QPushButton(app.tr_text("Save Log"), this)),
      finished_callback(std::move(options.finished_callback)),
      view_(std::make_shared<LogView>(create_process_log_widget(*this), log_cut_mark(app)))
{
    setWindowTitle(app.tr_text(options.title));
    resize(700, 720);
    build_layout();
    connect(kill_button, &QPushButton::clicked, this, [this] { guarded([this] { kill_process(); }); });
    connect(save_log_button, &QPushButton::clicked, this, &ProcessLogWindow::save_log);
    app.apply_qss("process_log.qss", this);
    // Needs the finished layout, in which it swaps the viewers.
    ask_for_viewer();

    // The workers start at once, so this follows everything that the receivers touch. As the last
    // member, the watcher is also destroyed first, while the rest still exists.
    watcher_.emplace(this->process, options.access_token,
                     ProcessWatcher::Receiver{
                         .output = std::bind_front(&ProcessLogWindow::process_output, this),
                         .read_failed =
                             [this](const std::string& message) {
                                 append_message("[launcher] Unable to read process output: " + message);
                             },
                         .paused = [this] { std::shared_ptr(view_)->flush(); },
                         .finished = std::bind_front(&ProcessLogWindow::process_finished, this),
                     });
}

void ProcessLogWindow::build_layout()
{
    // Set before the style sheet is applied, since Qt does not restyle a widget by itself when a
    // property changes later.
    kill_button->setProperty("danger", true);
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(8, 8, 8, 0);
    controls->addWidget(status_label);
    controls->addStretch();
    controls->addWidget(save_log_button);
    controls->addWidget(kill_button);

    setCentralWidget(new QWidget(this));
    auto* layout = new QVBoxLayout(centralWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(controls);
    layout->addWidget(log_output());
    // The window opens over the player's typing, and a stray space must not reach a button.
    log_output()->setFocus();
}

void ProcessLogWindow::ask_for_viewer()
{
    try {
        // A missing widget throws before anything is replaced, so that case ends in the handler
        // below with the default viewer untouched, just as when the hook itself throws.
        set_output_widget(app.process_log_hooks().create_widget(*this));
    } catch (const std::exception&) {
        App::logger.exception("Process log widget hook failed; keeping the default viewer.");
    }
}

void ProcessLogWindow::set_output_widget(LogViewer viewer)
{
    // Null when a plugin has deleted the widget; the new one is then simply added below the
    // controls.
    auto* const previous = log_output();
    auto* const widget = viewer.widget;
    if (!widget)
        throw TypeError("Process log widget must be a QPlainTextEdit or subclass.");
    if (widget == previous)
        return;
    if (previous) {
        // `replaceWidget` hands back the old layout item, which the caller must delete. The widget
        // goes only through `deleteLater`, as one of its own functions may be what is running now.
        delete centralWidget()->layout()->replaceWidget(previous, widget);
        previous->hide();
        previous->deleteLater();
    } else {
        centralWidget()->layout()->addWidget(widget);
    }
    widget->show();
    widget->setFocus();
    // A caller further up may still be inside the old view, which its own shared pointer keeps
    // alive. The new view begins empty, so all stored lines are given to it.
    view_ = std::make_shared<LogView>(std::move(viewer), log_cut_mark(app));
    std::shared_ptr(view_)->rebuild(lines_);
}

void ProcessLogWindow::append_message(std::string message)
{
    append_output({"launcher", std::move(message)});
    // Shows the note at once, without waiting for the watcher's next pause.
    std::shared_ptr(view_)->flush();
}

std::optional<std::string> ProcessLogWindow::last_error_message() const
{
    if (stderr_lines_.empty())
        return std::nullopt;
    return to_std(to_qt(stderr_lines_.back()).trimmed());
}

void ProcessLogWindow::process_output(Process::Stream stream, const std::optional<std::string>& text)
{
    const std::string source = stream == Process::Stream::Error ? "stderr" : "stdout";
    // Remembered before the hook runs, so the exit report has the line even if a plugin changes or
    // drops it.
    if (text && stream == Process::Stream::Error)
        remember_error_line(*text);
    std::vector<LogLine> converted;
    try {
        // Called at the end of a stream too, with no text, when a plugin can still hand out lines
        // that it held back.
        converted = app.process_log_hooks().output(*this, source, text);
    } catch (const std::exception&) {
        App::logger.exception("Process log output hook failed; displaying raw output.");
        converted = process_log_output(*this, source, text);
    }
    for (auto& line : converted)
        append_output(std::move(line));
}

void ProcessLogWindow::remember_error_line(const std::string& text)
{
    // Blank lines are left out, so the last entry always has something to show as the last error.
    if (to_qt(text).trimmed().isEmpty())
        return;
    if (stderr_lines_.size() == MAX_STDERR_LINES)
        stderr_lines_.pop_front();
    stderr_lines_.push_back(text);
}

void ProcessLogWindow::append_output(LogLine line)
{
    // Room is made before the new line is stored. The view works out how much to cut from the
    // blocks of the lines it is given, and would cut too little if one of them had not yet reached
    // it.
    if (std::ssize(lines_) >= MAX_LOG_LINES || stored_bytes_ + line.message.size() > MAX_LOG_BYTES)
        trim_lines();
    stored_bytes_ += line.message.size();
    // Stored before it is shown: if the viewer replaces itself during the call, the rebuild
    // already includes this line. The view gets the local copy, which stays valid whatever happens
    // to `lines_` meanwhile.
    lines_.push_back(line);
    std::shared_ptr(view_)->append(line);
}

/// A tenth of the log goes: a tenth of its lines, or, where very long lines fill it, a tenth of its size.
void ProcessLogWindow::trim_lines()
{
    if (lines_.empty()) // One line larger than the whole budget goes with the next.
        return;
    // A full count decides first. Otherwise lines go from the front until at least 26,843,545
    // bytes are freed, which a single long line may do.
    const bool by_count = std::ssize(lines_) >= MAX_LOG_LINES;
    std::size_t cut = 0;
    std::size_t freed = 0;
    while (cut < lines_.size() && (by_count ? cut < LOG_TRIM_LINES : freed < MAX_LOG_BYTES / 10))
        freed += lines_[cut++].message.size();
    const bool begins_with_marker = lines_.front().type == "truncated";
    // An old marker is among the cut lines but was never output, so it is not counted. The first
    // trim by count removes 10,000 lines and the second 9,999 and the marker, which makes 19,999.
    trimmed_line_count_ += static_cast<std::int64_t>(cut) - (begins_with_marker ? 1 : 0);
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(cut));
    stored_bytes_ -= freed;

    const auto note = app.tr_text("Log truncated at {time}; {count} older lines removed.",
                                  {{"time", local_time_text()}, {"count", trimmed_line_count_}});
    lines_.push_front({"truncated", "[launcher] " + to_std(note)});
    stored_bytes_ += lines_.front().message.size();
    std::shared_ptr(view_)->trim(lines_);
}

void ProcessLogWindow::kill_process()
{
    // A game that ended before the click is not marked as killed, so its crash is still reported.
    if (process->poll())
        return;
    kill_button->setEnabled(false);
    status_label->setText(app.tr_text("Killing process..."));
    try {
        process->kill();
        // Set only once `kill` has returned. After a failure the flag stays false, and a later
        // crash still gets its report.
        killed_by_user_ = true;
    } catch (const std::exception& error) {
        kill_button->setEnabled(true);
        status_label->setText(app.tr_text("Unable to kill process"));
        append_message(fmt::format("[launcher] Unable to kill process: {}", error.what()));
    }
}

void ProcessLogWindow::save_log()
{
    const auto file_name = chosen_file(nullptr, tr_key("Select where to save the log file"), "game-output.txt");
    if (!file_name)
        return;
    // Checked after the dialog, during which more output may have arrived.
    if (lines_.empty()) {
        messagebox::warning(this, app.tr_text("Warning"), app.tr_text("Log output is empty. No need to save it."));
        return;
    }
    const SavedTexts texts{tr_key("Log Viewer"), tr_key("Log output saved to {file_name}"),
                           tr_key("Unable to save log file: {error}")};
    write_and_tell(this, *file_name, texts, [this](OutputFile& file) {
        for (const auto& line : lines_)
            file.write(line.message + '\n');
    });
}

void ProcessLogWindow::save_report(QWidget& report)
{
    // The report runs inside the window, and lives as long as it does.
    const auto file_name = chosen_file(&report, tr_key("Select where to save the report"), "game-error-report.txt");
    if (!file_name)
        return;
    const SavedTexts texts{tr_key("Minecraft Client Error"), tr_key("Report saved to {file_name}"),
                           tr_key("Unable to save the report: {error}")};
    write_and_tell(&report, *file_name, texts, [this](OutputFile& file) {
        for (const auto& line : stderr_lines_)
            file.write(line + '\n');
    });
}

/// Absent when the player cancels, or the window has gone meanwhile.
std::optional<QString> ProcessLogWindow::chosen_file(QWidget* parent, const char* caption, const char* proposed_name)
{
    // The dialog runs an event loop in which the window may be deleted, so this is tested before
    // the caller touches any member.
    const QPointer alive(this);
    const auto file_name = QFileDialog::getSaveFileName(parent, app.tr_text(caption), proposed_name,
                                                        app.tr_text("Text Files (*.txt);;All Files (*)"));
    return alive && !file_name.isEmpty() ? std::make_optional(file_name) : std::nullopt;
}

void ProcessLogWindow::write_and_tell(QWidget* parent, const QString& file_name, const SavedTexts& texts,
                                      const std::function<void(OutputFile& file)>& write)
{
    try {
        OutputFile file(to_path(file_name));
        write(file);
        // Closed inside the `try`, so that an error thrown here leads to the failure box and not
        // to the message of success.
        file.close();
    } catch (const std::exception& error) {
        messagebox::error(parent, app.tr_text("Error"), app.tr_text(texts.failed, {{"error", error.what()}}));
        return;
    }
    messagebox::info(parent, app.tr_text(texts.title), app.tr_text(texts.saved, {{"file_name", file_name}}));
}

// The watcher calls this once, when the exit code is known and both streams have ended, so the
// remembered error lines are complete.
void ProcessLogWindow::process_finished(int exit_code)
{
    kill_button->setEnabled(false);
    status_label->setText(app.tr_text("Process exited with code {exit_code}", {{"exit_code", exit_code}}));
    append_message(fmt::format("[launcher] Process exited with code {}.", exit_code));
    // With exit code 1 and " boom " as the latest error line, the note reads "[launcher] Last
    // error: boom". Without any error line there is no second note, even after a kill.
    if (const auto last_error = last_error_message(); last_error && exit_code != 0)
        append_message("[launcher] " + (killed_by_user_ ? to_std(app.tr_text("Process interrupted by user"))
                                                        : "Last error: " + *last_error));

    // The window may not outlive the report.
    const auto callback = finished_callback;
    const auto id = profile_id;
    if (exit_code != 0 && !killed_by_user_)
        report_crash(exit_code);
    // Uses only the two copies, since the members may be gone by now.
    if (callback)
        callback(id, exit_code);
}

/// Lines of a million characters each took the box most of a minute and gigabytes to lay out: it shows them cut, as the
/// log does, and Save Report writes them whole.
void ProcessLogWindow::report_crash(int exit_code)
{
    const auto title = app.tr_text("Minecraft Client Error");
    const auto message = app.tr_text("Minecraft exited with code {exit_code}.", {{"exit_code", exit_code}});
    // With no lines there is nothing to save, so this box has no Save Report button.
    if (stderr_lines_.empty()) {
        const auto content =
            fmt::format("The client did not write an error message to stderr.\nProcess exit code: {}", exit_code);
        messagebox::error_with_plain_text(this, title, message, to_qt(content));
        return;
    }
    const auto cut_mark = cut_mark_of(app, tr_key("… {count} more characters (Save Report keeps the whole line)"));
    const auto shown = [&](const std::string& line) { return shown_form(line, cut_mark); };
    // Each line is cut by itself: one of 2,500 characters shows its first 2,000 and a mark that
    // counts the other 500.
    messagebox::error_with_plain_text_and_action(
        this, title, message, to_qt(join(stderr_lines_ | std::views::transform(shown), "\n")),
        {.text = app.tr_text("Save Report"), .act = [this](QWidget& report) { save_report(report); }});
}

} // namespace brackwood
