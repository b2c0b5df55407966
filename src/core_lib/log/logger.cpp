#include "core_lib/log/logger.hpp"

#include "core_lib/log/record.hpp"

#include <spdlog/sinks/sink.h>

#include <atomic>
#include <mutex>

namespace brackwood {

namespace {

struct Root {
    std::atomic<LogLevel> level = LogLevel::Info;
    std::mutex mutex;
    std::vector<std::shared_ptr<LogHandler>> handlers;

    /// Handlers run without the lock, so that they may log themselves.
    std::vector<std::shared_ptr<LogHandler>> snapshot()
    {
        const std::scoped_lock lock(mutex);
        return handlers;
    }
};

Root& root()
{
    // Never destroyed: destructors log, and so may a worker that is stuck at exit.
    static auto* const instance = new Root;
    return *instance;
}

} // namespace

bool Logger::is_enabled(LogLevel level)
{
    return level >= root().level;
}

void Logger::log(LogLevel level, std::string_view message) const
{
    log_as(level, std::nullopt, message);
}

void Logger::log_as(LogLevel level, const std::optional<CustomLevel>& shown_as, std::string_view message) const
{
    if (!is_enabled(level))
        return;
    const spdlog::details::log_msg record(name_, to_spdlog(level), message);
    const CustomLevelInFlight custom(shown_as);
    for (const auto& handler : root().snapshot()) {
        try {
            handler->log(record);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "A log handler failed: %s\n", error.what());
        }
    }
}

void Logger::exception(std::string_view message, const std::exception_ptr& error) const
{
    this->error("{}\n{}", message, error_report(error));
}

void Logger::write(LogLevel level, fmt::string_view format, fmt::format_args args) const
{
    if (is_enabled(level))
        log(level, fmt::vformat(format, args));
}

void set_log_level(LogLevel level)
{
    root().level = level;
}

void add_log_handler(std::shared_ptr<LogHandler> handler)
{
    const std::scoped_lock lock(root().mutex);
    root().handlers.push_back(std::move(handler));
}

void remove_log_handler(const std::shared_ptr<LogHandler>& handler)
{
    const std::scoped_lock lock(root().mutex);
    std::erase(root().handlers, handler);
}

} // namespace brackwood
