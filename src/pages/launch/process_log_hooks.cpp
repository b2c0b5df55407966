/*
 * Built-in behaviour for both hooks: text from a stream becomes one typed log entry, and the
 * window gets an ordinary plain text widget that takes no entries itself.
 */
#include "pages/launch/process_log_hooks.hpp"

#include "pages/launch/process_log_window.hpp"

#include <QPlainTextEdit>

namespace brackwood {

std::vector<LogLine> process_log_output(ProcessLogWindow&, const std::string& source,
                                        const std::optional<std::string>& text)
{
    if (!text)
        return {};
    return {{source == "stderr" ? "error" : "normal", *text}};
}

LogViewer create_process_log_widget(ProcessLogWindow& window)
{
    return {new QPlainTextEdit(&window)};
}

} // namespace brackwood
