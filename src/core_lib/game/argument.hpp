#pragma once

#include "core_lib/game/placeholders.hpp"
#include "core_lib/game/rules.hpp"
#include "core_lib/game/shell_words.hpp"

// From the arguments of a version document to the game's command line. Wherever a list of arguments is asked for, a
// text stands for its shell words.

namespace brackwood {

using Words = std::vector<std::string>;

inline constexpr std::string_view LIBRARY_PATH_PROPERTY = "-Djava.library.path=";

/// Two arrays.
struct GameAndJvmArgs {
    Json game;
    Json jvm;
};

/// Takes a document's `arguments` object, or its `minecraftArguments` text.
GameAndJvmArgs find_game_and_jvm_args(const Json& arguments);

/// The words of one argument, whatever its rules say. Throws `TypeError` when it has none.
Words convert_argument_to_multiple_string(const Json& argument);

struct ArgumentOptions {
    FeatureMap features;
    Json extra_placeholders; ///< Laid over those of the mappings.
    bool strict_placeholders = false;
};

/// The words of the arguments that are allowed, with their placeholders filled.
Words parse_and_generate_arguments(const Json& arguments, const ArgumentMappings& mappings,
                                   const ArgumentOptions& options = {},
                                   const PlatformInfo& platform = get_platform_info());

/// The same, but first throws `ArgumentValueError` for a feature that is on and lacks what it needs.
Words generate_enabled_feature_arguments(const Json& arguments, const ArgumentMappings& arg_maps,
                                         const ArgumentOptions& options = {},
                                         const PlatformInfo& platform = get_platform_info());

/// Puts the natives folder and the class path first, unless a word sets them. Throws `ArgumentValueError` when the
/// mappings lack one that is needed.
Words append_missing_necessary_jvm_arguments(const Words& arguments, const ArgumentMappings& arg_maps);

struct CommandOptions {
    FeatureMap features;
    /// Used as they are, in place of the version's `default-user-jvm`. `split_shell_words` makes them of a text.
    std::optional<Words> user_jvm_args;
    bool strict_placeholders = false;
    Words extra_jvm_args;
    Words extra_game_args;
};

/// Java, the user's JVM words, the version's, the extra ones, the main class, the game's words and the extra ones.
Words generate_launch_command(const ArgumentMappings& arg_maps, const std::string& main_class,
                              const std::string& java_path, const Json& full_args, const CommandOptions& options = {},
                              const PlatformInfo& platform = get_platform_info());

// For examining a list of arguments.

/// The first object in the list that these features allow, or null.
const Json* find_match_feature_argument(const Json& arguments, const FeatureMap& feature,
                                        const PlatformInfo& platform = get_platform_info());

/// Whether a word is an option's name. `startswith` is a regular expression.
bool is_a_argument(std::string_view arg, std::string_view startswith = "--");

/// An object for each argument, which tells option names, flags and values apart.
Json generate_argument_details(const Json& arguments, std::string_view startswith = "--");

bool is_same_argument(const Json& item, const Json& another);

} // namespace brackwood
