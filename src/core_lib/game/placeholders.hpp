#pragma once

#include "core_lib/common/json.hpp"

#include <functional>

// The "${name}" placeholders of a version's arguments. Their values travel as a JSON object, with null for no value.

namespace brackwood {

/// What `replace_placeholders` looks for, as a regular expression.
inline constexpr const char* PLACEHOLDER_PATTERN = R"(\$\{([^{}]+)\})";

/// One pass: a value is not searched again. A placeholder without a value stays, or with `strict` throws
/// `ArgumentValueError`.
std::string replace_placeholders(std::string_view argument, const Json& placeholders, bool strict = false);

/// The placeholder values of one launch.
struct ArgumentMappings {
    // A value that is absent leaves its placeholder in the word, as the ones below do.
    std::optional<std::string> player_name = "Player";
    std::optional<std::string> version_name = "unknown";
    std::optional<std::string> game_directory;
    std::optional<std::string> assets_root;
    std::optional<std::string> game_assets; ///< The legacy assets root: see `find_correct_assets_dir`.
    std::optional<std::string> assets_index_name;
    std::optional<std::string> auth_uuid = "00000001-0002-0003-0004-000000000005";
    std::optional<std::string> auth_access_token = "";
    std::optional<std::string> clientid;
    std::optional<std::string> auth_xuid;
    std::optional<std::string> user_type;
    std::string user_properties = "{}"; ///< See `user_properties_text`.
    std::optional<std::string> version_type;
    std::optional<std::string> natives_directory;
    std::optional<std::string> launcher_name;
    std::optional<std::string> launcher_version;
    std::optional<std::string> classpath;
    std::optional<std::string> classpath_separator;
    std::optional<std::string> library_directory;
    std::optional<std::pair<int, int>> resolution; ///< Width and height.
    std::optional<std::string> client_jar_name;    ///< For the ignore list of a mod loader.

    Json generate_placeholders() const;
};

/// An object as compact ASCII JSON, and "{}" for anything else.
std::string user_properties_text(const Json& user_properties);

/// `resolution_width` and `resolution_height`.
Json generate_feature_placeholders(const ArgumentMappings& maps);

/// What a launch feature needs when it is on.
struct FeatureSpec {
    std::vector<std::string> required_placeholders;
    std::function<void(const Json& values)> validate;
};

extern const std::vector<std::pair<std::string, FeatureSpec>> FEATURE_SPECS;

/// Throws `ArgumentValueError` unless the width and the height are positive integers.
void validate_resolution(const Json& values);

} // namespace brackwood
