#include "support/expect.hpp"

#include <QTest>

namespace brackwood {

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QTest::qWait(2);
    }
    return true;
}

LogRecorder::LogRecorder() : capture_(std::make_shared<LogCaptureHandler>(1'000'000))
{
    set_log_level(LogLevel::Debug);
    add_log_handler(capture_);
}

LogRecorder::~LogRecorder()
{
    remove_log_handler(capture_);
    set_log_level(LogLevel::Info);
}

std::string LogRecorder::text() const
{
    return join(capture_->get_messages(), "\n");
}

} // namespace brackwood

void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}
