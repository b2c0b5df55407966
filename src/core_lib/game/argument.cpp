/*
 * Builds the command line that starts the game from a version's argument lists. Each list is
 * brought into the form of a JSON array, filtered by features and platform, flattened into words
 * and filled with placeholder values. `generate_launch_command` runs this for the JVM side and the
 * game side, adds the JVM options that are still missing and joins the parts in the order that
 * Java needs. The functions at the end find, classify and compare single arguments, and build no
 * command.
 */
#include "core_lib/game/argument.hpp"

#include "core_lib/common/qstring.hpp"

#include <QRegularExpression>

namespace brackwood {

namespace {

constexpr std::string_view IGNORE_LIST_PROPERTY = "-DignoreList=";
constexpr std::array<std::string_view, 3> CLASS_PATH_OPTIONS{"-cp", "-classpath", "--class-path"};
constexpr std::array<std::string_view, 5> COLLECTOR_OPTIONS{"-XX:+UseG1GC", "-XX:+UseParallelGC", "-XX:+UseSerialGC",
                                                            "-XX:+UseShenandoahGC", "-XX:+UseZGC"};

void append(Words& words, const Words& more)
{
    words.insert(words.end(), more.begin(), more.end());
}

Json entries_of(const Json& arguments)
{
    // A text is a whole command line, so "--demo --width 800" gives three entries. Null, an object
    // or a number gives none.
    if (arguments.is_string())
        return split_shell_words(display_text(arguments));
    return arguments.is_array() ? arguments : Json::array();
}

/// Unlike in a list of its own, a text under `game` or `jvm` is a single word.
Json side_of(const Json& arguments, std::string_view key)
{
    const Json& side = member(arguments, key);
    return side.is_string() ? Json::array({side}) : array_at(arguments, key);
}

Json placeholder_values(const ArgumentMappings& mappings, const ArgumentOptions& options)
{
    Json values = mappings.generate_placeholders();
    // Extra values replace generated ones of the same name. When none were set, the member is not
    // an object and is skipped.
    if (options.extra_placeholders.is_object())
        values.update(options.extra_placeholders);
    return values;
}

void check_feature(const std::string& name, const FeatureSpec& spec, const Json& values)
{
    for (const auto& placeholder : spec.required_placeholders) {
        // An absent, a null and an empty value all count as missing.
        if (const Json& value = member(values, placeholder); value.is_null() || display_text(value).empty())
            throw ArgumentValueError(fmt::format("Feature {} requires placeholder {}.", name, placeholder));
    }
    if (spec.validate)
        spec.validate(values);
}

const std::string& required(const std::optional<std::string>& value, std::string_view placeholder)
{
    // Only an unset value throws; an empty text is passed on.
    if (!value)
        throw ArgumentValueError(fmt::format("Argument placeholder has no value: {}", placeholder));
    return *value;
}

/// The defaults pick a garbage collector by ranges of system versions, and two ranges share their bound. Java refuses
/// to start with two collectors, so on that very version the last one stays.
Words default_jvm_words(const Json& full_args, const ArgumentMappings& mappings, const ArgumentOptions& options,
                        const PlatformInfo& platform)
{
    const auto words = parse_and_generate_arguments(member(full_args, "default-user-jvm"), mappings, options, platform);
    const auto picks_collector = [](const std::string& word) { return is_one_of(word, COLLECTOR_OPTIONS); };
    Words kept;
    for (const auto& word : words) {
        // Erasing before each collector is added leaves at most one, the last: "-XX:+UseG1GC",
        // "-Xmx2G", "-XX:+UseZGC" becomes "-Xmx2G", "-XX:+UseZGC". Other words keep their order.
        if (picks_collector(word))
            std::erase_if(kept, picks_collector);
        kept.push_back(word);
    }
    return kept;
}

/// A mod loader turns each jar on the class path into a module, but for those whose names begin with a listed item. It
/// brings its own copy of the game, so the client jar has to be among them.
void ignore_client_jar(std::string& word, const std::string& client_jar_name)
{
    if (!word.starts_with(IGNORE_LIST_PROPERTY) || client_jar_name.empty())
        return;
    auto items = split(word.substr(IGNORE_LIST_PROPERTY.size()), ',');
    // "-DignoreList=" with nothing after it may split into one empty item. Every name begins with
    // the empty text, so the test below would take the jar as listed already.
    std::erase(items, "");
    if (std::ranges::any_of(items, [&](const std::string& item) { return client_jar_name.starts_with(item); }))
        return;
    // With the jar "game.jar", "-DignoreList=asm,client" becomes
    // "-DignoreList=asm,client,game.jar". An item "game" would have covered it and left the word
    // unchanged.
    items.push_back(client_jar_name);
    word = fmt::format("{}{}", IGNORE_LIST_PROPERTY, join(items, ","));
}

Json detail_of_object(const Json& argument)
{
    const Json& value = member(argument, "value");
    if (!is_truthy(value))
        throw ValueError("Dictionary argument must contain a value");
    // The whole entry is kept under "dictValue", so its rules are not lost beside the extracted
    // value.
    return {{"value", value}, {"type", "argument"}, {"dataType", "dictionary"}, {"dictValue", argument}};
}

} // namespace

GameAndJvmArgs find_game_and_jvm_args(const Json& arguments)
{
    // A text holds game arguments alone. The JVM side stays empty, and
    // `append_missing_necessary_jvm_arguments` later supplies the library path and the class path.
    if (arguments.is_string())
        return {.game = entries_of(arguments), .jvm = Json::array()};
    return {.game = side_of(arguments, "game"), .jvm = side_of(arguments, "jvm")};
}

Words convert_argument_to_multiple_string(const Json& argument)
{
    // An entry is a text, or an object whose "value" is one text or a list. The list ["--width",
    // "800"] gives two words, and an object without "value" reads as null and throws.
    const Json& value = argument.is_string() ? argument : member(argument, "value");
    if (value.is_string())
        return {display_text(value)};
    if (!value.is_array())
        throw TypeError("Argument must be of type str or dict");
    Words words;
    for (const Json& element : value)
        words.push_back(display_text(element));
    return words;
}

Words parse_and_generate_arguments(const Json& arguments, const ArgumentMappings& mappings,
                                   const ArgumentOptions& options, const PlatformInfo& platform)
{
    const Json values = placeholder_values(mappings, options);
    Words words;
    for (const Json& argument : entries_of(arguments)) {
        if (!is_argument_allowed(argument, options.features, platform))
            continue;
        // Placeholders are filled after the splitting into words, so a path with spaces stays one
        // word.
        for (const auto& word : convert_argument_to_multiple_string(argument))
            words.push_back(replace_placeholders(word, values, options.strict_placeholders));
    }
    return words;
}

Words generate_enabled_feature_arguments(const Json& arguments, const ArgumentMappings& arg_maps,
                                         const ArgumentOptions& options, const PlatformInfo& platform)
{
    const Json values = placeholder_values(arg_maps, options);
    // Only features that are present and switched on are checked. This comes before any word is
    // generated, so the error can name the feature and not just a placeholder.
    for (const auto& [name, spec] : FEATURE_SPECS) {
        if (const auto feature = options.features.find(name); feature != options.features.end() && feature->second)
            check_feature(name, spec, values);
    }
    return parse_and_generate_arguments(arguments, arg_maps, options, platform);
}

Words append_missing_necessary_jvm_arguments(const Words& arguments, const ArgumentMappings& arg_maps)
{
    const auto sets_natives = [](const std::string& word) { return word.starts_with(LIBRARY_PATH_PROPERTY); };
    const auto sets_class_path = [](const std::string& word) { return is_one_of(word, CLASS_PATH_OPTIONS); };

    Words words;
    // The mapping is required only when no word sets the path already, so an unset one is no error
    // for arguments that bring their own.
    if (std::ranges::none_of(arguments, sets_natives))
        words.push_back(std::string(LIBRARY_PATH_PROPERTY) + required(arg_maps.natives_directory, "natives_directory"));
    if (std::ranges::none_of(arguments, sets_class_path))
        append(words, {"-cp", required(arg_maps.classpath, "classpath")});
    // The given arguments follow the added ones and keep their order.
    append(words, arguments);
    return words;
}

Words generate_launch_command(const ArgumentMappings& arg_maps, const std::string& main_class,
                              const std::string& java_path, const Json& full_args, const CommandOptions& options,
                              const PlatformInfo& platform)
{
    const auto entries = find_game_and_jvm_args(full_args);
    ArgumentOptions filling{.features = options.features, .strict_placeholders = options.strict_placeholders};

    // The user's arguments replace the defaults entirely, even when the list is empty; the
    // version's own JVM arguments are added either way.
    auto jvm_words =
        options.user_jvm_args ? *options.user_jvm_args : default_jvm_words(full_args, arg_maps, filling, platform);
    append(jvm_words, parse_and_generate_arguments(entries.jvm, arg_maps, filling, platform));

    // Set only now that the JVM words are done, so the feature placeholders reach the game
    // arguments alone.
    filling.extra_placeholders = generate_feature_placeholders(arg_maps);
    const auto game_words = generate_enabled_feature_arguments(entries.game, arg_maps, filling, platform);

    // Runs once the user's and the version's words are joined, so either may set the paths.
    // `extra_jvm_args` comes later and is not looked at here.
    jvm_words = append_missing_necessary_jvm_arguments(jvm_words, arg_maps);
    for (auto& word : jvm_words)
        ignore_client_jar(word, arg_maps.client_jar_name.value_or(""));

    Words command{java_path};
    append(command, jvm_words);
    append(command, options.extra_jvm_args);
    // Java hands everything after the main class to the program, so each JVM option has to stand
    // before it.
    command.push_back(main_class);
    append(command, game_words);
    append(command, options.extra_game_args);
    return command;
}

const Json* find_match_feature_argument(const Json& arguments, const FeatureMap& feature, const PlatformInfo& platform)
{
    // Plain texts carry no rules and are passed over. The first match wins, and the pointer is
    // into `arguments`, so it must not outlive them.
    for (const Json& argument : arguments) {
        if (argument.is_object() && is_argument_allowed(argument, feature, platform))
            return &argument;
    }
    return nullptr;
}

bool is_a_argument(std::string_view arg, std::string_view startswith)
{
    // The prefix is used as a regular expression, not as plain text, and at least one character
    // must follow it: with "--", "--demo" matches and "--" alone does not.
    const QRegularExpression pattern(to_qt(startswith) + "(.+)");
    if (!pattern.isValid())
        throw ValueError(fmt::format("Invalid option prefix {}: {}", single_quoted(startswith), pattern.errorString()));
    // Anchored at offset 0, so a prefix found further inside the word does not count.
    return pattern.match(to_qt(arg), 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

Json generate_argument_details(const Json& arguments, std::string_view startswith)
{
    Json details = Json::array();
    for (const Json& argument : arguments) {
        if (!argument.is_string()) {
            details.push_back(detail_of_object(argument));
        } else if (is_a_argument(display_text(argument), startswith)) {
            // An argument directly followed by another took no value. In "--demo", "--width",
            // "800", the arrival of "--width" marks "--demo" as a flag, while "800" becomes a
            // value and leaves "--width" unmarked.
            if (!details.empty() && member(details.back(), "type") == "argument")
                details.back()["isFlag"] = true;
            details.push_back({{"value", argument}, {"type", "argument"}, {"dataType", "string"}});
        } else {
            details.push_back({{"value", argument}, {"type", "value"}});
        }
    }
    return details;
}

bool is_same_argument(const Json& item, const Json& another)
{
    return same_json(item, another);
}

} // namespace brackwood
