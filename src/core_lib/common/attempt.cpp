/*
 * Calls a function until it returns normally or the tries run out, reporting each failure that
 * counts; cancellation and errors that do not count reach the caller as exceptions.
 */
#include "core_lib/common/attempt.hpp"

#include "core_lib/log/record.hpp"

namespace brackwood {

bool attempt(const std::function<void()>& function, const AttemptOptions& options)
{
    const auto report = [&](LogLevel level, const std::string& message) {
        if (options.report)
            options.report(level, message);
        else
            fmt::print("{}: {}\n", name_of(level), message);
    };

    // A `retry` of zero or less returns false without calling `function`.
    for (int failed = 0; failed < options.retry; ++failed) {
        if (failed > 0)
            report(LogLevel::Info, fmt::format("Attempt {} failed. Retrying...", failed));
        try {
            function();
            return true;
        } catch (const Cancelled&) {
            // Caught ahead of the catch-all, so cancelling is neither reported nor retried.
            throw;
        } catch (...) {
            const auto error = std::current_exception();
            if (options.counts_as_failure && !options.counts_as_failure(error))
                throw;
            report(LogLevel::Error, fmt::format("Attempt {} failed: {}", failed + 1, message_of(error)));
        }
    }
    return false;
}

} // namespace brackwood
