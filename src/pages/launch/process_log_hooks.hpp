#pragma once

#include "manager/hook.hpp"
#include "pages/launch/log_line.hpp"

#include <optional>

class QPlainTextEdit;

namespace brackwood {

class ProcessLogWindow;

/// The widget that shows a log. A plugin's own class may take the entries itself, in place of their plain text:
/// each of the two functions, where there is one, answers whether it did.
struct LogViewer {
    QPlainTextEdit* widget = nullptr;
    std::function<bool(const LogLine& line)> append_log_entry;
    std::function<bool(const LogLines& lines)> set_log_entries;
};

/// One "error" line for the `source` "stderr", one "normal" line for any other, and none at the end of a stream,
/// which an absent `text` marks.
std::vector<LogLine> process_log_output(ProcessLogWindow& window, const std::string& source,
                                        const std::optional<std::string>& text);

LogViewer create_process_log_widget(ProcessLogWindow& window);

/// Where plugins take part in every game's log. Both are called on the GUI thread.
struct ProcessLogHooks {
    Hook<decltype(process_log_output)> output{process_log_output};                      ///< For each line.
    Hook<decltype(create_process_log_widget)> create_widget{create_process_log_widget}; ///< For each window.
};

} // namespace brackwood
