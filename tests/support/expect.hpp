#pragma once

#include "core_lib/log/capture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Each test runs with an offscreen QApplication, a home folder of its own and no way to the network. Workers still
// running at its end are stopped; a fixture that owns what they use calls `stop_workers` before it lets go of that.

namespace brackwood {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

/// Runs the event loop until the condition holds. Answers whether it did in time.
[[nodiscard]] bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 60s);

/// The message of the `Error` that `action` throws. Fails the test when it throws nothing.
template <typename Error = std::exception>
std::string error_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    ADD_FAILURE() << "Nothing was thrown.";
    return {};
}

/// Collects the log, debug lines included, for as long as it lives.
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();

    /// The plain lines, joined with line feeds.
    std::string text() const;

private:
    std::shared_ptr<LogCaptureHandler> capture_;
};

#ifdef __has_feature
inline constexpr bool ADDRESS_SANITIZED = __has_feature(address_sanitizer);
#else
inline constexpr bool ADDRESS_SANITIZED = false;
#endif

/// How far the memory that this process keeps resident has grown at its highest while this lives. Absent under
/// AddressSanitizer, which keeps freed memory aside for a while, as a player's build does not.
class MemoryPeak {
public:
    MemoryPeak();

    std::optional<std::int64_t> growth() const;

private:
    std::int64_t at_rest_;
};

} // namespace brackwood

/// Lets GoogleTest show a QString in a failure.
void PrintTo(const QString& text, std::ostream* stream); // NOLINT(readability-identifier-naming)
