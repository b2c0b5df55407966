#include "support/expect.hpp"

#include <QTest>

#include <fstream>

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

namespace {

std::int64_t peak_resident_bytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

} // namespace

MemoryPeak::MemoryPeak()
{
    // Lets the peak fall back to what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    at_rest_ = peak_resident_bytes();
}

std::optional<std::int64_t> MemoryPeak::growth() const
{
    return ADDRESS_SANITIZED ? std::nullopt : std::optional(peak_resident_bytes() - at_rest_);
}

} // namespace brackwood

void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}
