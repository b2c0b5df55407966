#include "core_lib/log/record.hpp"

#include "core_lib/platform/platform.hpp"

#include <fmt/chrono.h>

#include <array>

namespace brackwood {

namespace {

struct LevelStyle {
    const char* name;
    int colour;
};

/// In the order of `LogLevel`, which is also spdlog's from its debug level on.
constexpr std::array<LevelStyle, 5> LEVELS{
    {{"DEBUG", 36}, {"INFO", 32}, {"WARNING", 33}, {"ERROR", 91}, {"CRITICAL", 31}}};

const LevelStyle& style_of(LogLevel level)
{
    return LEVELS.at(static_cast<std::size_t>(level));
}

std::string clock_time(const LogRecord& record)
{
    return fmt::format("{:%H:%M:%S}", fmt::localtime(std::chrono::system_clock::to_time_t(record.time)));
}

} // namespace

LogRecord LogRecord::from(const spdlog::details::log_msg& message)
{
    return {message.time, fmt::to_string(message.logger_name),
            static_cast<LogLevel>(message.level - spdlog::level::debug), fmt::to_string(message.payload)};
}

const char* name_of(LogLevel level)
{
    return style_of(level).name;
}

spdlog::level::level_enum to_spdlog(LogLevel level)
{
    return static_cast<spdlog::level::level_enum>(static_cast<int>(level) + spdlog::level::debug);
}

std::string plain_line(const LogRecord& record)
{
    return fmt::format("{}:{}:{}: {}", clock_time(record), record.name, name_of(record.level), record.message);
}

std::string console_line(const LogRecord& record)
{
    if (environment_variable("NO_COLOR") && !environment_variable("FORCE_COLOR"))
        return plain_line(record);

    constexpr std::string_view reset = "\x1b[0m";
    const auto& [name, colour] = style_of(record.level);
    return fmt::format("\x1b[97m{}:\x1b[92m{}:\x1b[{}m{}{}: {}{}", clock_time(record), record.name, colour, name, reset,
                       record.message, record.message.ends_with(reset) ? "" : reset);
}

} // namespace brackwood
