#pragma once

#include "core_lib/log/logger.hpp"

#include <spdlog/details/log_msg.h>

#include <chrono>

namespace brackwood {

/// The plain line in the notation of Python's `logging`, for plugins.
inline constexpr const char* DEFAULT_FORMAT = "%(asctime)s:%(name)s:%(levelname)s: %(message)s";
inline constexpr const char* DEFAULT_DATE_FORMAT = "%H:%M:%S";

struct LogRecord {
    std::chrono::system_clock::time_point time;
    std::string name;
    LogLevel level = LogLevel::Info;
    std::string message;

    static LogRecord from(const spdlog::details::log_msg& message);
};

const char* name_of(LogLevel level);
spdlog::level::level_enum to_spdlog(LogLevel level);

/// "14:03:27:Launcher.Main:INFO: Ready"
std::string plain_line(const LogRecord& record);

/// The plain line with terminal colours, unless NO_COLOR is set and FORCE_COLOR is not.
std::string console_line(const LogRecord& record);

} // namespace brackwood
