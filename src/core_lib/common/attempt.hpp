#pragma once

#include "core_lib/log/logger.hpp"

#include <functional>

namespace brackwood {

struct AttemptOptions {
    int retry = 10; ///< The number of tries, the first included.
    /// Which errors count as a failed try; by default all do. Any other leaves at once.
    std::function<bool(const std::exception_ptr&)> counts_as_failure;
    /// Where failed tries are reported; by default on standard output.
    std::function<void(LogLevel, const std::string&)> report;
};

/// Calls `function` until a call returns. Answers whether one did.
bool attempt(const std::function<void()>& function, const AttemptOptions& options = {});

} // namespace brackwood
