#pragma once

#include "core_lib/log/record.hpp"

#include <QObject>
#include <spdlog/sinks/sink.h>

#include <deque>
#include <mutex>

namespace brackwood {

/// Its signals are emitted on whichever thread logs.
class LogEmitter : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void message_emitted(const QString& line);
    void record_emitted(const brackwood::LogRecord& record);
};

/// Keeps the latest records in memory, and announces each new one.
class LogCaptureHandler : public LogHandler {
public:
    explicit LogCaptureHandler(std::size_t max_messages = 5000) : max_messages_(max_messages) {}

    void emit(const LogRecord& record, const std::string& line);

    // Oldest first.
    std::vector<std::string> get_messages() const;
    std::vector<LogRecord> records() const;
    void clear();

    LogEmitter emitter;

private:
    void log(const spdlog::details::log_msg& message) override;
    void flush() override {}
    void set_pattern(const std::string&) override {}
    void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

    const std::size_t max_messages_;
    mutable std::mutex mutex_;
    std::deque<LogRecord> records_;
    std::deque<std::string> messages_;
};

} // namespace brackwood
