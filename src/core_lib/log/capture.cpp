#include "core_lib/log/capture.hpp"

#include "core_lib/common/qstring.hpp"

namespace brackwood {

void LogCaptureHandler::emit(const LogRecord& record)
{
    {
        const std::scoped_lock lock(mutex_);
        records_.push_back(record);
        if (records_.size() > max_messages_)
            records_.pop_front();
    }
    // Outside the lock, since a receiver may log.
    Q_EMIT emitter.message_emitted(to_qt(plain_line(record)));
    Q_EMIT emitter.record_emitted(record);
}

std::vector<std::string> LogCaptureHandler::get_messages() const
{
    std::vector<std::string> lines;
    std::ranges::transform(records(), std::back_inserter(lines), plain_line);
    return lines;
}

std::vector<LogRecord> LogCaptureHandler::records() const
{
    const std::scoped_lock lock(mutex_);
    return {records_.begin(), records_.end()};
}

void LogCaptureHandler::clear()
{
    const std::scoped_lock lock(mutex_);
    records_.clear();
}

void LogCaptureHandler::log(const spdlog::details::log_msg& message)
{
    emit(LogRecord::from(message));
}

} // namespace brackwood
