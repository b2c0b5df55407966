#include "core_lib/log/capture.hpp"

#include "core_lib/common/qstring.hpp"

namespace brackwood {

void LogCaptureHandler::emit(const LogRecord& record, const std::string& line)
{
    // Dropped outside the lock, since letting go of a record's origin may wait for another thread.
    std::optional<LogRecord> dropped;
    {
        const std::scoped_lock lock(mutex_);
        records_.push_back(record);
        messages_.push_back(line);
        if (records_.size() > max_messages_) {
            dropped = std::move(records_.front());
            records_.pop_front();
            messages_.pop_front();
        }
    }
    // Outside the lock, since a receiver may log.
    Q_EMIT emitter.message_emitted(to_qt(line));
    Q_EMIT emitter.record_emitted(record);
}

std::vector<std::string> LogCaptureHandler::get_messages() const
{
    const std::scoped_lock lock(mutex_);
    return {messages_.begin(), messages_.end()};
}

std::vector<LogRecord> LogCaptureHandler::records() const
{
    const std::scoped_lock lock(mutex_);
    return {records_.begin(), records_.end()};
}

void LogCaptureHandler::clear()
{
    std::deque<LogRecord> dropped;
    const std::scoped_lock lock(mutex_);
    messages_.clear();
    dropped.swap(records_);
}

void LogCaptureHandler::log(const spdlog::details::log_msg& message)
{
    const auto record = LogRecord::from(message);
    emit(record, plain_line(record));
}

} // namespace brackwood
