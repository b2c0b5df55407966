#pragma once

#include "core_lib/platform/platform.hpp"

#include <map>
#include <string_view>

// The game's documents name a machine in several vocabularies. These tables translate the system's own words to each.

namespace brackwood {

using NameMap = std::map<std::string, std::string, std::less<>>;

inline const NameMap NATIVE_OS_KEY_MAP{
    {"darwin", "macos"}, {"macos", "macos"}, {"osx", "macos"}, {"linux", "linux"}, {"windows", "windows"},
};

inline const NameMap NATIVE_OS_RULE_MAP{
    {"darwin", "osx"}, {"macos", "osx"}, {"osx", "osx"}, {"linux", "linux"}, {"windows", "windows"},
};

inline const NameMap NATIVE_ARCH_KEY_MAP{
    {"x86", "x86"},       {"i386", "x86"},     {"i486", "x86"},      {"i586", "x86"},    {"i686", "x86"},
    {"x86_64", "x86_64"}, {"amd64", "x86_64"}, {"aarch64", "arm64"}, {"arm64", "arm64"}, {"aarch_64", "arm64"},
};

inline const NameMap NATIVE_OLD_TO_NEW_ARCH{
    {"32", "x86"},       {"64", "x86_64"},     {"x86", "x86"},     {"x86_64", "x86_64"},
    {"amd64", "x86_64"}, {"aarch64", "arm64"}, {"arm64", "arm64"},
};

inline const NameMap NATIVE_NEW_TO_OLD_ARCH{{"x86", "32"}, {"x86_64", "64"}};

inline const NameMap RUNTIME_PLATFORM_MAP{
    {"linux", "linux"},     {"darwin", "mac-os"}, {"macos", "mac-os"},   {"osx", "mac-os"},
    {"windows", "windows"}, {"win32", "windows"}, {"cygwin", "windows"}, {"msys", "windows"},
};

/// The suffix of a runtime platform key that is its family alone.
inline constexpr const char* RUNTIME_ARCH_EMPTY = "$EMPTY";

/// By runtime family, then by machine name.
inline const std::map<std::string, NameMap, std::less<>> RUNTIME_ARCH_MAP{
    {"linux",
     {{"i386", "i386"},
      {"i686", "i386"},
      {"x86", "i386"},
      {"amd64", RUNTIME_ARCH_EMPTY},
      {"x86_64", RUNTIME_ARCH_EMPTY}}},
    {"windows",
     {{"i386", "x86"},
      {"i686", "x86"},
      {"x86", "x86"},
      {"amd64", "x64"},
      {"x86_64", "x64"},
      {"aarch64", "arm64"},
      {"arm64", "arm64"}}},
    {"mac-os",
     {{"amd64", RUNTIME_ARCH_EMPTY}, {"x86_64", RUNTIME_ARCH_EMPTY}, {"aarch64", "arm64"}, {"arm64", "arm64"}}},
};

/// Absent for a system or a machine that the game does not know.
using PlatformKey = std::optional<std::string>;

inline PlatformKey look_up(const NameMap& names, std::string_view name)
{
    const auto found = names.find(name);
    return found == names.end() ? PlatformKey() : found->second;
}

struct NativesPlatform {
    PlatformKey key_name;  ///< As in a "natives-" classifier: "windows", "linux" or "macos".
    PlatformKey rule_name; ///< As in a rule or a `natives` map: "windows", "linux" or "osx".
    PlatformKey arch_type; ///< "x86", "x86_64" or "arm64".
};

inline NativesPlatform get_natives_platform_info(const PlatformInfo& platform = get_platform_info())
{
    return {.key_name = look_up(NATIVE_OS_KEY_MAP, platform.platform_name),
            .rule_name = look_up(NATIVE_OS_RULE_MAP, platform.platform_name),
            .arch_type = look_up(NATIVE_ARCH_KEY_MAP, platform.arch)};
}

} // namespace brackwood
