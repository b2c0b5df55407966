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

thread_local const std::optional<CustomLevel>* custom_level_in_flight = nullptr;

} // namespace

CustomLevelInFlight::CustomLevelInFlight(const std::optional<CustomLevel>& level)
    : outer_(std::exchange(custom_level_in_flight, &level))
{}

CustomLevelInFlight::~CustomLevelInFlight()
{
    custom_level_in_flight = outer_;
}

LogRecord LogRecord::from(const spdlog::details::log_msg& message)
{
    return {.time = message.time,
            .name = fmt::to_string(message.logger_name),
            .level = static_cast<LogLevel>(message.level - spdlog::level::debug),
            .message = fmt::to_string(message.payload),
            .custom_level = custom_level_in_flight ? *custom_level_in_flight : std::nullopt};
}

const char* name_of(LogLevel level)
{
    return style_of(level).name;
}

std::string_view level_name_of(const LogRecord& record)
{
    return record.custom_level ? std::string_view(record.custom_level->name) : name_of(record.level);
}

spdlog::level::level_enum to_spdlog(LogLevel level)
{
    return static_cast<spdlog::level::level_enum>(static_cast<int>(level) + spdlog::level::debug);
}

std::string plain_line(const LogRecord& record)
{
    return fmt::format("{}:{}:{}: {}", clock_time(record), record.name, level_name_of(record), record.message);
}

std::string console_line(const LogRecord& record)
{
    if (environment_variable("NO_COLOR") && !environment_variable("FORCE_COLOR"))
        return plain_line(record);

    constexpr std::string_view reset = "\x1b[0m";
    // A custom level has no colour of its own, but the reset after it all the same.
    const auto colour = record.custom_level ? std::string() : fmt::format("\x1b[{}m", style_of(record.level).colour);
    return fmt::format("\x1b[97m{}:\x1b[92m{}:{}{}{}: {}{}", clock_time(record), record.name, colour,
                       level_name_of(record), reset, record.message, record.message.ends_with(reset) ? "" : reset);
}

} // namespace brackwood
