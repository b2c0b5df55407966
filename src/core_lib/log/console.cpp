#include "core_lib/log/console.hpp"

#include "core_lib/log/record.hpp"

#include <spdlog/sinks/stdout_sinks.h>

namespace brackwood {

namespace {

class ConsoleFormatter final : public spdlog::formatter {
public:
    void format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& line) override
    {
        line.append(console_line(LogRecord::from(message)) + '\n');
    }

    std::unique_ptr<formatter> clone() const override { return std::make_unique<ConsoleFormatter>(); }
};

} // namespace

std::shared_ptr<LogHandler> get_colorful_handler()
{
    auto handler = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    handler->set_formatter(std::make_unique<ConsoleFormatter>());
    return handler;
}

} // namespace brackwood
