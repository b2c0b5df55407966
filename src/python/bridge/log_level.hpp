#pragma once

#include "core_lib/log/record.hpp"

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

/// Absent for one of the five levels under its own name.
inline std::optional<CustomLevel> custom_level(int number, std::string name)
{
    const auto level = level_from_python(number);
    if (number == level_to_python(level) && name == name_of(level))
        return std::nullopt;
    return CustomLevel{number, std::move(name)};
}

} // namespace brackwood::python
