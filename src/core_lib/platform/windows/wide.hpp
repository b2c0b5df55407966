/*
 * Converts text between UTF-8 and the UTF-16 of Windows calls, asking for the length first and
 * filling a string of that length second.
 */
#pragma once

#define NOMINMAX 1
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <string_view>

namespace brackwood {

inline std::wstring widen(std::string_view text)
{
    const auto size = static_cast<int>(text.size());
    // The explicit size leaves out a terminator. For empty text both calls return 0 and `wide`
    // stays empty.
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

inline std::string narrow(std::wstring_view wide)
{
    const auto size = static_cast<int>(wide.size());
    std::string text(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
    return text;
}

} // namespace brackwood
