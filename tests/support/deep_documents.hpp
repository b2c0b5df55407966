#pragma once

#include <string>
#include <string_view>

// Documents nested far deeper than any reader takes.

namespace brackwood {

inline std::string repeated(std::string_view part, std::size_t times)
{
    std::string text;
    text.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

/// `a.a.a = 1` with so many parts: each opens a table within the one before.
inline std::string deep_key(std::size_t parts)
{
    return repeated("a.", parts - 1) + "a = 1\n";
}

} // namespace brackwood
