#pragma once

#include <string>
#include <vector>

namespace brackwood {

/// Windows hands a program one text. This is the one that it splits back into exactly these words.
std::string windows_command_line(const std::vector<std::string>& command);

} // namespace brackwood
