#pragma once

#include "core_lib/common/exception.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwood {

/// Keeps its keys in order. Lookup is linear, so walk a large object with `items()` instead of searching it.
/// Adding a key may move the other members: hold no reference into an object across that.
using Json = nlohmann::ordered_json;

/// Says where a text stops being JSON and never quotes it, as it may hold a token.
class JsonError : public ValueError {
public:
    using ValueError::ValueError;
};

/// How many arrays and objects a document may nest, the outermost counted. Copying, comparing, writing and converting
/// a document to Python all recurse once a level, so every reader refuses deeper documents as it reads them. The
/// deepest real ones, version documents, nest 8 levels; a document nested 200 deep still walks in well under the
/// stack of any thread, sanitizers included.
inline constexpr std::size_t MAX_DOCUMENT_DEPTH = 200;

/// How many values a document may hold, every key, text, number, flag, null, array and object counted. Read, a value
/// takes 16 bytes and its container's room, and a key or an empty container 50 to 150 more, so a text of 16 MiB of
/// `[],` would take a quarter of a gigabyte; a document of this many takes under 200 MB while it is built. The largest
/// real ones, version manifests, runtime manifests and asset indexes, hold 14,000 to 60,000.
inline constexpr std::size_t MAX_DOCUMENT_VALUES = 1'000'000;

/// Takes linear time however many keys an object has, and refuses nesting deeper than `MAX_DOCUMENT_DEPTH` and more
/// than `MAX_DOCUMENT_VALUES` values as it reads, before it has built them.
Json parse_json(std::string_view text);
/// Refuses a file larger than an answer may be (`MAX_BYTES_IN_MEMORY`) by its size, as `read_file` does.
Json read_json_file(const std::filesystem::path& path);

/// UTF-8 with non-ASCII characters kept. A negative indent gives one line.
std::string dump_json(const Json& document, int indent = 4);
/// The file that a document that is kept becomes: `dump_json`, or ASCII alone with `ascii_only`, in the platform's line
/// endings. Nothing is written that could not be read back: JSON has no form for NaN or infinity, which a plain dump
/// writes as null, and no reader takes more than `MAX_DOCUMENT_VALUES` values or a file larger than
/// `MAX_BYTES_IN_MEMORY`, so each throws `JsonError` instead.
std::string dump_stored_json(const Json& document, int indent = 4, bool ascii_only = false);

// Safe on any value: a missing key, a value of another type and a `parent` that is no object all read as absent.

const Json* find_member(const Json& parent, std::string_view key);
Json* find_member(Json& parent, std::string_view key);
const Json& member(const Json& parent, std::string_view key);    ///< Null when absent.
const Json& object_at(const Json& parent, std::string_view key); ///< An empty object when absent.
const Json& array_at(const Json& parent, std::string_view key);  ///< An empty array when absent.
std::optional<std::string> text_at(const Json& parent, std::string_view key);
std::optional<std::string> filled_text_at(const Json& parent, std::string_view key); ///< Absent when empty, too.
std::optional<std::int64_t> integer_at(const Json& parent, std::string_view key);
std::optional<std::uintmax_t> size_at(const Json& parent, std::string_view key); ///< A size in bytes above 0.
std::optional<bool> flag_at(const Json& parent, std::string_view key);

/// The texts of an array; its other elements are passed over.
std::vector<std::string> texts_of(const Json& array);

/// False for null, false, 0 and an empty text, array or object.
bool is_truthy(const Json& value);

/// Equality that ignores the order of keys, which `==` does not.
bool same_json(const Json& left, const Json& right);

/// A text as it is, anything else as one line of JSON: for messages.
std::string display_text(const Json& value);

} // namespace brackwood
