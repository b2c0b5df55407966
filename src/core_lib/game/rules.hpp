#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/game/platform_keys.hpp"

namespace brackwood {

/// The launch features that argument rules ask about. One that is not listed is off.
using FeatureMap = std::map<std::string, bool, std::less<>>;

/// The last rule that applies decides. With no rules a library is allowed; with rules of which none applies it is not.
bool is_library_allowed(const Json& rules, const PlatformKey& platform_rule_name, const PlatformKey& platform_arch_type,
                        std::string_view platform_version);

/// An argument is a word, or an object with `rules` and a `value`. Its rules are those of a library, and may also name
/// features and a range of system versions. Throws `LauncherException` for a range that cannot be compared.
bool is_argument_allowed(const Json& argument, const FeatureMap& allow_features = {},
                         const PlatformInfo& platform = get_platform_info());

} // namespace brackwood
