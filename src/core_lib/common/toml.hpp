#pragma once

#include "core_lib/common/json.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace brackwood {

/// The text is not TOML, or not UTF-8.
class TomlSyntaxError : public ValueError {
public:
    using ValueError::ValueError;
};

/// The document as an object with sorted keys. Dates and times, which JSON lacks, become binary
/// values, so that nobody mistakes one for a text.
Json parse_toml(std::string_view text);

/// Throws `TomlSyntaxError`, or `std::system_error` when the file cannot be read.
Json read_toml(const std::filesystem::path& path);

/// Renders an object of tables, keeping the order of the tables and of their keys. A table holds
/// texts, flags, integers, and lists and tables of those; a null is left out.
std::string render_toml(const Json& tables);

} // namespace brackwood
