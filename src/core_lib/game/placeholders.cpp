/*
 * Fills the "${name}" placeholders of launch arguments from a JSON object of values.
 * `ArgumentMappings` supplies the general values and `generate_feature_placeholders` the window
 * size, with null for a value that is not known. `replace_placeholders` then scans each argument
 * once and takes each value from `value_of`, which decides between text, the untouched placeholder
 * and an exception.
 */
#include "core_lib/game/placeholders.hpp"

#include "core_lib/log/logger.hpp"

namespace brackwood {

namespace {

constexpr const char* WIDTH = "resolution_width";
constexpr const char* HEIGHT = "resolution_height";

Json or_null(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json();
}

// Null and unknown names are treated alike unless `strict` is set, where the message tells them
// apart. An empty string is a value, so its placeholder does not stay.
std::string value_of(std::string_view name, const Json& placeholders, bool strict)
{
    const Json* value = find_member(placeholders, name);
    if (value && !value->is_null())
        return display_text(*value);
    if (strict)
        throw ArgumentValueError(fmt::format("Argument placeholder {}: {}", value ? "has no value" : "unknown", name));
    return fmt::format("${{{}}}", name);
}

} // namespace

// An entry without `validate` holds an empty function, which must be tested before it is called.
// The quick play values are not among those of `generate_placeholders` and have to be supplied
// separately.
const std::vector<std::pair<std::string, FeatureSpec>> FEATURE_SPECS{
    {"has_custom_resolution", {.required_placeholders = {WIDTH, HEIGHT}, .validate = validate_resolution}},
    {"is_demo_user", {}},
    {"has_quick_plays_support", {.required_placeholders = {"quickPlayPath"}}},
    {"is_quick_play_singleplayer", {.required_placeholders = {"quickPlaySingleplayer"}}},
    {"is_quick_play_multiplayer", {.required_placeholders = {"quickPlayMultiplayer"}}},
    {"is_quick_play_realms", {.required_placeholders = {"quickPlayRealms"}}},
};

// For "a${b}c" with b as "1": "a" is copied, "b" is looked up, the view moves on to "c", and the
// result is "a1c".
std::string replace_placeholders(std::string_view argument, const Json& placeholders, bool strict)
{
    std::string result;
    for (auto start = argument.find("${"); start != std::string_view::npos; start = argument.find("${")) {
        result += argument.substr(0, start);
        argument.remove_prefix(start + 2);
        const auto end = argument.find_first_of("{}");
        // "${}" and an unclosed "${" are copied as they stand. In "${a${b}" the inner "{" ends the
        // first attempt, and the scan goes on to replace "${b}".
        if (end == 0 || end == std::string_view::npos || argument[end] != '}') {
            result += "${";
            continue;
        }
        result += value_of(argument.substr(0, end), placeholders, strict);
        argument.remove_prefix(end + 1);
    }
    return result += argument;
}

// Some values go out under two names: the access token also as `auth_session`, the player name
// also as `auth_player_name`.
Json ArgumentMappings::generate_placeholders() const
{
    return {
        {"player_name", or_null(player_name)},
        {"version_name", or_null(version_name)},
        {"game_directory", or_null(game_directory)},
        {"assets_root", or_null(assets_root)},
        {"game_assets", or_null(game_assets)},
        {"assets_index_name", or_null(assets_index_name)},
        {"auth_uuid", or_null(auth_uuid)},
        {"auth_session", or_null(auth_access_token)},
        {"auth_access_token", or_null(auth_access_token)},
        {"auth_player_name", or_null(player_name)},
        {"clientid", or_null(clientid)},
        {"auth_xuid", or_null(auth_xuid)},
        {"user_type", or_null(user_type)},
        {"user_properties", user_properties},
        {"version_type", or_null(version_type)},
        {"natives_directory", or_null(natives_directory)},
        {"launcher_name", or_null(launcher_name)},
        {"launcher_version", or_null(launcher_version)},
        {"classpath", or_null(classpath)},
        {"classpath_separator", or_null(classpath_separator)},
        {"library_directory", or_null(library_directory)},
    };
}

std::string user_properties_text(const Json& user_properties)
{
    // The `replace` handler substitutes invalid UTF-8, where the default one would throw.
    if (user_properties.is_object())
        return user_properties.dump(-1, ' ', true, Json::error_handler_t::replace);
    if (!user_properties.is_null())
        core_logger.warning("User properties should be a dictionary.");
    return "{}";
}

Json generate_feature_placeholders(const ArgumentMappings& maps)
{
    // A height of 0 becomes null while a width of 0 stays a number; `validate_resolution` refuses
    // both.
    const auto& size = maps.resolution;
    return {{WIDTH, size ? Json(size->first) : Json()},
            {HEIGHT, size && size->second != 0 ? Json(size->second) : Json()}};
}

void validate_resolution(const Json& values)
{
    for (const char* key : {WIDTH, HEIGHT}) {
        const Json* value = find_member(values, key);
        if (!value)
            throw KeyError(key);
        // The type is tested before the comparison, so null, text and 854.0 are refused by type. A
        // missing key is a `KeyError` instead.
        if (!value->is_number_integer() || *value <= 0)
            throw ArgumentValueError(fmt::format("{} must be a positive integer.", key));
    }
}

} // namespace brackwood
