#pragma once

#include "core_lib/common/exception.hpp"
#include "core_lib/common/text.hpp"

#include <memory>
#include <optional>

namespace spdlog::sinks {
class sink;
}

namespace brackwood {

enum class LogLevel { Debug, Info, Warning, Error, Critical };

/// A level that a plugin named itself, such as 25 "NOTICE". It is let through or held back as the nearest of the five
/// at or below it, and keeps its own number and name in every line.
struct CustomLevel {
    int number;
    std::string name;

    bool operator==(const CustomLevel&) const = default;
};

/// A name to log under, from any thread. Every logger's records go to the same handlers.
class Logger {
public:
    /// The name must outlive the logger.
    constexpr explicit Logger(std::string_view name) : name_(name) {}

    constexpr std::string_view name() const { return name_; }

    /// For skipping work that only a log line needs.
    static bool is_enabled(LogLevel level);

    void log(LogLevel level, std::string_view message) const;

    /// Under a level of its own, if it has one, which is let through or held back as `level`.
    void log_as(LogLevel level, const std::optional<CustomLevel>& shown_as, std::string_view message) const;

    template <typename... Args>
    void debug(fmt::format_string<Args...> format, Args&&... args) const
    {
        write(LogLevel::Debug, format, fmt::make_format_args(args...));
    }

    template <typename... Args>
    void info(fmt::format_string<Args...> format, Args&&... args) const
    {
        write(LogLevel::Info, format, fmt::make_format_args(args...));
    }

    template <typename... Args>
    void warning(fmt::format_string<Args...> format, Args&&... args) const
    {
        write(LogLevel::Warning, format, fmt::make_format_args(args...));
    }

    template <typename... Args>
    void error(fmt::format_string<Args...> format, Args&&... args) const
    {
        write(LogLevel::Error, format, fmt::make_format_args(args...));
    }

    /// An error line with the report of `error` under it.
    void exception(std::string_view message, const std::exception_ptr& error = std::current_exception()) const;

private:
    void write(LogLevel level, fmt::string_view format, fmt::format_args args) const;

    std::string_view name_;
};

inline constexpr Logger main_logger{"Launcher.Main"};
inline constexpr Logger core_logger{"Launcher.CoreLib"};

using LogHandler = spdlog::sinks::sink;

void set_log_level(LogLevel level);
void add_log_handler(std::shared_ptr<LogHandler> handler);
void remove_log_handler(const std::shared_ptr<LogHandler>& handler);

} // namespace brackwood
