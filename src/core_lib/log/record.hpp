#pragma once

#include "core_lib/log/logger.hpp"

#include <spdlog/details/log_msg.h>

#include <any>
#include <chrono>
#include <optional>

namespace brackwood {

/// The plain line in the notation of Python's `logging`, for plugins.
inline constexpr const char* DEFAULT_FORMAT = "%(asctime)s:%(name)s:%(levelname)s: %(message)s";
inline constexpr const char* DEFAULT_DATE_FORMAT = "%H:%M:%S";

struct LogRecord {
    std::chrono::system_clock::time_point time;
    std::string name;
    LogLevel level = LogLevel::Info;
    std::string message;
    std::optional<CustomLevel> custom_level; ///< What is shown in place of `level`.
    /// What a caller made the record from, such as a plugin's own record, handed back to it with the record.
    std::any origin;

    static LogRecord from(const spdlog::details::log_msg& message);
};

/// spdlog's message has room for its own levels only, so a custom one is carried beside it, on the logging thread,
/// while the handlers run.
class CustomLevelInFlight {
public:
    explicit CustomLevelInFlight(const std::optional<CustomLevel>& level);
    CustomLevelInFlight(const CustomLevelInFlight&) = delete;
    CustomLevelInFlight& operator=(const CustomLevelInFlight&) = delete;
    ~CustomLevelInFlight();

private:
    const std::optional<CustomLevel>* outer_;
};

const char* name_of(LogLevel level);
std::string_view level_name_of(const LogRecord& record);
spdlog::level::level_enum to_spdlog(LogLevel level);

/// "14:03:27:Launcher.Main:INFO: Ready"
std::string plain_line(const LogRecord& record);

/// The plain line with terminal colours, unless NO_COLOR is set and FORCE_COLOR is not.
std::string console_line(const LogRecord& record);

} // namespace brackwood
