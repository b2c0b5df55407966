#pragma once

#include "core_lib/common/json.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwood {

/// The text is not TOML, or not UTF-8, or nests or holds more than a real document does.
class TomlSyntaxError : public ValueError {
public:
    using ValueError::ValueError;
};

/// How many values a TOML document may hold, every key part, table, array and element counted. Settings, plugin
/// manifests and themes hold a few hundred; the parser takes a hundred bytes and more for each, so this many take
/// some 15 MB while they are built, where the bytes that such a document may take could hold two million.
inline constexpr std::size_t MAX_TOML_VALUES = 100'000;

/// The document as an object with sorted keys. Dates and times, which JSON lacks, become binary
/// values, so that nobody mistakes one for a text.
Json parse_toml(std::string_view text);

/// Throws `TomlSyntaxError`, or `std::system_error` when the file cannot be read or holds more than
/// `MAX_WRITTEN_DOCUMENT_BYTES`.
Json read_toml(const std::filesystem::path& path);

/// A top-level entry of a document that its reader has no use for, such as the table of a plugin that is not
/// loaded, kept so that the next writer can put it back as it was.
struct TomlPassage {
    std::string name;
    std::string text;                 ///< Whole lines, each ending in a line feed.
    std::optional<std::string> after; ///< The known table that the document has before it; none at the top.
    bool is_table = true;             ///< Else `key = value` lines, which have to come before every table.

    bool operator==(const TomlPassage&) const = default;
};

/// The top-level entries of the document `text` that `known` does not name, in the document's order. Each is the
/// document's own text for it, comments directly above its tables included, when that text can be told apart and
/// holds exactly the entry; otherwise it is rendered afresh from the entry's value.
std::vector<TomlPassage> unknown_passages(std::string_view text, const std::vector<std::string>& known);

/// Renders an object of tables, keeping the order of the tables and of their keys. A table holds
/// texts, flags, integers, and lists and tables of those; a null is left out. Each passage goes back after
/// the table that it followed, unless `tables` now has one of its name.
std::string render_toml(const Json& tables, const std::vector<TomlPassage>& kept = {});

} // namespace brackwood
