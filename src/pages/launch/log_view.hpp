#pragma once

#include "pages/launch/process_log_hooks.hpp"

#include <QPlainTextEdit>
#include <QPointer>

namespace brackwood {

/// The words put in place of the `count` characters that the end of a long line loses in the plain text.
using CutMark = std::function<std::string(std::size_t count)>;

/// The message as a plain text shows it: each of its lines cut after `MAX_SHOWN_LINE_LENGTH` characters, on a
/// character's boundary, with `cut_mark` in place of the rest.
std::string shown_form(std::string_view message, const CutMark& cut_mark);

/// Keeps a viewer in step with the stored lines, at a cost that a flood of output can bear.
/// What a plugin's viewer throws is logged, and the plain text takes its place.
class LogView {
public:
    /// Sets the widget up as every viewer is. It shows nothing before `rebuild`.
    LogView(LogViewer viewer, CutMark cut_mark);

    /// Null once a plugin has deleted it.
    QPlainTextEdit* widget() const { return widget_; }

    /// Plain text waits for `flush`: one insertion of many lines is far cheaper than many of one.
    void append(const LogLine& line);
    void flush();

    void rebuild(const LogLines& lines);

    /// `lines` has lost its oldest entries, and begins with a new marker.
    void trim(const LogLines& lines);

private:
    bool hand_over(const LogLines& lines);
    void render(const LogLines& lines);
    void cut_head(const LogLines& lines);

    LogViewer viewer_;
    CutMark cut_mark_;
    QPointer<QPlainTextEdit> widget_;
    std::vector<std::string> unshown_; ///< In the form in which they are shown.
    bool holds_plain_text_ = true;     ///< The document is the messages and nothing else.
};

} // namespace brackwood
