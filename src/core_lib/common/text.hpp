#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwood {

namespace fs = std::filesystem;

inline constexpr std::string_view WHITESPACE = " \t\n\r\f\v";
/// U+FEFF in UTF-8, with which some editors begin a file.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::string trim(std::string_view text, std::string_view characters = WHITESPACE);
std::string to_lower(std::string_view text); ///< ASCII letters only.
std::string to_upper(std::string_view text); ///< ASCII letters only.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

/// A secret, and the name that is shown in its place.
struct Concealed {
    std::string_view secret;
    std::string_view name;
};

/// `text` with each secret in it replaced by its name, and overlapping occurrences by one name: no piece of a secret
/// shows. Where a secret holds another, the longer one names it. An empty secret is none.
std::string conceal(std::string_view text, std::vector<Concealed> secrets);

/// Keeps empty pieces, so the result is never empty.
std::vector<std::string> split(std::string_view text, char separator);

template <typename Range>
std::string join(const Range& pieces, std::string_view separator)
{
    return fmt::format("{}", fmt::join(pieces, separator));
}

inline bool contains_text(std::string_view text, std::string_view piece)
{
    return text.find(piece) != std::string_view::npos;
}

template <typename Range, typename Value>
bool is_one_of(const Value& value, const Range& range)
{
    return std::find(std::begin(range), std::end(range), value) != std::end(range);
}

/// True for one or more ASCII digits and nothing else.
bool is_digits(std::string_view text);

/// The whole text as a decimal number; absent when it is anything else or does not fit.
std::optional<std::int64_t> parse_integer(std::string_view text);

bool is_valid_utf8(std::string_view bytes);

/// Replaces whatever is not UTF-8 with U+FFFD.
std::string repair_utf8(std::string_view bytes);

/// Between single quotes, with backslashes, quotes and line breaks escaped: for messages.
std::string single_quoted(std::string_view text);

/// ['one', 'two']
std::string quoted_list(const std::vector<std::string>& texts);

std::string to_hex(std::string_view bytes);

/// Eight random lower-case letters and digits.
std::string generate_random_suffix();
/// Whether `text` could have come from `generate_random_suffix`.
bool is_random_suffix(std::string_view text);

/// The 32 hex digits of a random UUID.
std::string random_id();

} // namespace brackwood

/// Paths are formatted in their native form, without quotation marks.
template <>
struct fmt::formatter<std::filesystem::path> : fmt::formatter<std::string_view> {
    auto format(const std::filesystem::path& path, format_context& context) const
    {
        return formatter<std::string_view>::format(path.string(), context);
    }
};
