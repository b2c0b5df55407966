/*
 * Joins words into one command line, quoting those that are empty or hold blanks or quotation
 * marks.
 */
#include "core_lib/platform/windows_command_line.hpp"

namespace brackwood {

namespace {

/// Backslashes are special only before a quotation mark, the closing one included.
std::string quote(const std::string& word)
{
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos)
        return word;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char character : word) {
        // The backslashes before the mark are already in `quoted`; as many again plus one follow,
        // so `\"` becomes `\\\"`.
        if (character == '"')
            quoted.append(backslashes + 1, '\\');
        backslashes = character == '\\' ? backslashes + 1 : 0;
        quoted += character;
    }
    return quoted.append(backslashes, '\\') + '"';
}

} // namespace

std::string windows_command_line(const std::vector<std::string>& command)
{
    std::string line;
    // An empty word becomes `""`, so `line` is empty only before the first.
    for (const auto& word : command)
        line += (line.empty() ? "" : " ") + quote(word);
    return line;
}

} // namespace brackwood
