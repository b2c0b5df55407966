/*
 * Reads the command line by looking each word up in one table of options, from which the usage and
 * help texts are also built. A table entry carries the function that checks or stores its value.
 * Unknown words are collected for the caller, while a missing, unwanted or disallowed value throws
 * `UsageError`.
 */
#include "app/command_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace brackwood {
namespace {

struct Option {
    std::string_view short_name;
    std::string_view long_name;
    std::string_view value_name; ///< Empty for a flag.
    std::string_view help;
    // A plain function pointer, so the lambdas in the table cannot capture. A flag's function gets
    // an empty value.
    void (*apply)(CommandLine& line, const std::string& value);
};

/// Only the graphical mode exists, so the choice is checked and then has no effect.
void check_mode(CommandLine&, const std::string& mode)
{
    if (mode != "lightweight" && mode != "full" && mode != "choice")
        throw UsageError(fmt::format("--mode must be lightweight, full or choice, not '{}'", mode));
}

constexpr std::array<Option, 5> OPTIONS{{
    {"-h", "--help", "", "Show this help and exit", [](CommandLine& line, const std::string&) { line.help = true; }},
    {"-m", "--mode", "{lightweight,full,choice}",
     "Select a mode (lightweight for TUI, full for GUI, or choice to open a mode-selection window). "
     "TUI is not implemented yet.",
     check_mode},
    {"-d", "--debug", "", "Enable debug mode", [](CommandLine& line, const std::string&) { line.debug = true; }},
    {"-wd", "--work-dir", "WORK_DIR", "Work directory",
     [](CommandLine& line, const std::string& value) { line.work_dir = value; }},
    {"-gd", "--game-dir", "GAME_DIR", "Game directory that used for storing game files",
     [](CommandLine& line, const std::string& value) { line.game_dir = value; }},
}};

/// No two long names begin with the same letter, so a prefix is never ambiguous.
const Option* find_option(std::string_view name)
{
    // "--de" finds `--debug`, but short names have to match in full. The length check keeps a bare
    // "--" from matching the first long name.
    const auto found = std::ranges::find_if(OPTIONS, [&](const Option& option) {
        return name == option.short_name || (name.size() > 2 && option.long_name.starts_with(name));
    });
    return found == OPTIONS.end() ? nullptr : &*found;
}

// A lone "-" counts as a value.
bool looks_like_option(std::string_view word)
{
    return word.size() > 1 && word.front() == '-';
}

std::string with_value(std::string_view name, const Option& option)
{
    return option.value_name.empty() ? std::string(name) : fmt::format("{} {}", name, option.value_name);
}

} // namespace

CommandLine parse_command_line(std::span<const std::string> words)
{
    CommandLine line;
    // Help ends the reading: after `--help` a wrong `--mode` is not noticed, before it the error
    // is still thrown.
    for (auto word = words.begin(); word != words.end() && !line.help; ++word) {
        // Only the first "=" splits, so "--work-dir=/a=b" gives "/a=b". Without one, the whole
        // word is the name.
        const auto equals = word->find('=');
        const auto* option = find_option(std::string_view(*word).substr(0, equals));
        if (!option) {
            // Keeps the word whole, with any "=" and what follows.
            line.unknown.push_back(*word);
        } else if (option->value_name.empty()) {
            if (equals != std::string::npos)
                throw UsageError(fmt::format("{} takes no value", option->long_name));
            option->apply(line, {});
        } else if (equals != std::string::npos) {
            // The value may be empty here, or begin with a dash, which the form with a separate
            // word refuses.
            option->apply(line, word->substr(equals + 1));
        } else {
            // Steps onto the value, and the loop then steps past it. The end has to be checked
            // before the word is read.
            ++word;
            if (word == words.end() || looks_like_option(*word))
                throw UsageError(fmt::format("{} needs a value", option->long_name));
            option->apply(line, *word);
        }
    }
    return line;
}

std::string usage_text()
{
    std::string text = "usage: brackwood";
    for (const auto& option : OPTIONS)
        text += fmt::format(" [{}]", with_value(option.short_name, option));
    return text + "\n";
}

// Lists options in the table's order, with the value's name after the long form only.
std::string help_text()
{
    auto text = usage_text() + "\noptions:\n";
    for (const auto& option : OPTIONS)
        text +=
            fmt::format("  {}, {}\n      {}\n", option.short_name, with_value(option.long_name, option), option.help);
    return text;
}

} // namespace brackwood
