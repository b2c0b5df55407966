#pragma once

#include <string_view>

namespace brackwood {

/// True for groups of digits between single points, and nothing else.
bool is_dotted_version(std::string_view text);

/// "6.1.0" of "6.1.0-18-amd64". Empty when the text does not begin with a digit.
std::string_view leading_dotted_version(std::string_view text);

/// -1, 0 or 1. Groups may have any length, and missing ones count as 0. Throws `ValueError` for any other text.
int compare_versions(std::string_view left, std::string_view right);

} // namespace brackwood
