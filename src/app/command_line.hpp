#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace brackwood {

struct CommandLine {
    bool help = false;
    bool debug = false;
    std::optional<std::string> work_dir;
    std::optional<std::string> game_dir;
    std::vector<std::string> unknown; ///< Undeclared options and stray words, in their order.
};

/// An option has a value that it does not allow, or lacks one that it needs.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// `words` excludes the program's name. A long option may be shortened, and may carry its value after "=".
CommandLine parse_command_line(std::span<const std::string> words);

std::string usage_text();
std::string help_text();

} // namespace brackwood
