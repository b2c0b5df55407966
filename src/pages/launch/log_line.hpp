#pragma once

#include <deque>
#include <string>

namespace brackwood {

/// One entry of a game's log.
struct LogLine {
    std::string type; ///< "normal", "error", "launcher", "truncated", or whatever a plugin makes up.
    std::string message;

    bool operator==(const LogLine&) const = default;
};

using LogLines = std::deque<LogLine>;

inline constexpr int MAX_LOG_LINES = 100'000;
inline constexpr int LOG_TRIM_LINES = 10'000;
/// Beside the count of lines: a game that prints very long ones would fill the memory long before that count.
inline constexpr std::size_t MAX_LOG_BYTES = 256 * 1024 * 1024;
/// The most characters of one line of a message that the plain text shows. The rest costs the window dearly.
inline constexpr std::size_t MAX_SHOWN_LINE_LENGTH = 2'000;

} // namespace brackwood
