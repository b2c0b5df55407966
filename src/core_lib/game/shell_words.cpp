#include "core_lib/game/shell_words.hpp"

#include "core_lib/common/exception.hpp"
#include "core_lib/common/text.hpp"

namespace brackwood {

namespace {

constexpr std::string_view BLANKS = " \t\r\n";

char take(std::string_view& rest, const char* complaint)
{
    if (rest.empty())
        throw ValueError(complaint);
    const char next = rest.front();
    rest.remove_prefix(1);
    return next;
}

std::string take_quoted(std::string_view& rest, char quote)
{
    constexpr const char* UNCLOSED = "No closing quotation";
    std::string text;
    for (char next = take(rest, UNCLOSED); next != quote; next = take(rest, UNCLOSED)) {
        const bool escapes = quote == '"' && next == '\\' && (rest.starts_with('"') || rest.starts_with('\\'));
        text += escapes ? take(rest, UNCLOSED) : next;
    }
    return text;
}

std::string take_word(std::string_view& rest)
{
    std::string word;
    while (!rest.empty() && !is_one_of(rest.front(), BLANKS)) {
        const char next = rest.front();
        rest.remove_prefix(1);
        if (next == '"' || next == '\'')
            word += take_quoted(rest, next);
        else
            word += next == '\\' ? take(rest, "No escaped character") : next;
    }
    return word;
}

} // namespace

std::vector<std::string> split_shell_words(std::string_view text)
{
    std::vector<std::string> words;
    while (!text.empty()) {
        if (is_one_of(text.front(), BLANKS))
            text.remove_prefix(1);
        else
            words.push_back(take_word(text));
    }
    return words;
}

} // namespace brackwood
