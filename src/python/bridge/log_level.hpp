#pragma once

#include "core_lib/log/logger.hpp"

// Python's levels are 10 apart, from DEBUG at 10 to CRITICAL at 50.

namespace brackwood::python {

inline LogLevel level_from_python(int number)
{
    return static_cast<LogLevel>(std::clamp(number / 10 - 1, 0, static_cast<int>(LogLevel::Critical)));
}

inline int level_to_python(LogLevel level)
{
    return (static_cast<int>(level) + 1) * 10;
}

} // namespace brackwood::python
