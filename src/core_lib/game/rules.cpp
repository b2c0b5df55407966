#include "core_lib/game/rules.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/game/dotted_version.hpp"
#include "core_lib/log/logger.hpp"

#include <QRegularExpression>

namespace brackwood {

namespace {

/// The two kinds of rules report the same faults in their own words.
struct RuleWarnings {
    const char* bad_pattern;
    const char* unknown_action;
};

constexpr RuleWarnings LIBRARY_WARNINGS{"Unsupported OS version regex", "Unknown action"};
constexpr RuleWarnings ARGUMENT_WARNINGS{"Unsupported argument OS version regex", "Unknown argument rule action"};

std::string text_or_none(const Json& value)
{
    return value.is_null() ? "None" : display_text(value);
}

bool key_matches(const Json& wanted, const PlatformKey& actual)
{
    return wanted.is_null() || (actual && wanted == *actual);
}

bool version_matches(const Json& pattern, std::string_view os_version, const RuleWarnings& warnings)
{
    if (pattern.is_null())
        return true;
    const QRegularExpression expression(to_qt(display_text(pattern)));
    if (!expression.isValid()) {
        core_logger.warning("{} {}: {}", warnings.bad_pattern, single_quoted(display_text(pattern)),
                            expression.errorString());
        return false;
    }
    return expression.match(to_qt(os_version)).hasMatch();
}

bool os_matches(const Json& os, const NativesPlatform& keys, std::string_view os_version, const RuleWarnings& warnings)
{
    return key_matches(member(os, "name"), keys.rule_name) && key_matches(member(os, "arch"), keys.arch_type) &&
           version_matches(member(os, "version"), os_version, warnings);
}

bool range_matches(const Json& range, std::string_view os_version)
{
    const Json& min = member(range, "min");
    const Json& max = member(range, "max");
    // A kernel release goes on with text, as in 6.1.0-18-amd64.
    const auto version = leading_dotted_version(os_version);
    try {
        return (min.is_null() || compare_versions(version, display_text(min)) >= 0) &&
               (max.is_null() || compare_versions(version, display_text(max)) <= 0);
    } catch (const ValueError&) {
        throw LauncherException(fmt::format("Unable to compare versions: SYS_VER: {} MIN: {} MAX: {}", os_version,
                                            text_or_none(min), text_or_none(max)));
    }
}

bool features_match(const Json& wanted, const FeatureMap& features)
{
    for (const auto& [name, value] : wanted.items()) {
        const auto found = features.find(name);
        if (value != (found != features.end() && found->second))
            return false;
    }
    return true;
}

bool decide(const Json& rules, const RuleWarnings& warnings, const std::function<bool(const Json& rule)>& applies)
{
    if (!rules.is_array() || rules.empty())
        return true;
    bool allowed = false;
    for (const Json& rule : rules) {
        if (!applies(rule))
            continue;
        const Json& action = member(rule, "action");
        if (action == "allow" || action == "disallow")
            allowed = action == "allow";
        else
            core_logger.warning("{} {}\n", warnings.unknown_action, text_or_none(action));
    }
    return allowed;
}

} // namespace

bool is_library_allowed(const Json& rules, const PlatformKey& platform_rule_name, const PlatformKey& platform_arch_type,
                        std::string_view platform_version)
{
    const NativesPlatform keys{.rule_name = platform_rule_name, .arch_type = platform_arch_type};
    return decide(rules, LIBRARY_WARNINGS, [&](const Json& rule) {
        return os_matches(member(rule, "os"), keys, platform_version, LIBRARY_WARNINGS);
    });
}

bool is_argument_allowed(const Json& argument, const FeatureMap& allow_features, const PlatformInfo& platform)
{
    const auto keys = get_natives_platform_info(platform);
    return decide(member(argument, "rules"), ARGUMENT_WARNINGS, [&](const Json& rule) {
        if (!rule.is_object()) {
            core_logger.warning("Ignoring invalid argument rule: {}", text_or_none(rule));
            return false;
        }
        const Json& os = member(rule, "os");
        return os_matches(os, keys, platform.os_version, ARGUMENT_WARNINGS) &&
               range_matches(member(os, "versionRange"), platform.os_version) &&
               features_match(object_at(rule, "features"), allow_features);
    });
}

} // namespace brackwood
