#pragma once

#include <string>
#include <vector>

namespace brackwood {

/// The words after the program's name, in UTF-8.
std::vector<std::string> program_arguments(int argc, char** argv);

} // namespace brackwood
