#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brackwood {

/// Splits a text as a POSIX shell does, with its quotes and backslashes but no expansions or comments. Throws
/// `ValueError` for an unclosed quote or a backslash at the end.
std::vector<std::string> split_shell_words(std::string_view text);

} // namespace brackwood
