#include "core_lib/common/text.hpp"

#include <QString>
#include <QUuid>

#include <charconv>
#include <random>

namespace brackwood {

namespace {

std::string shift_letters(std::string_view text, char from, char to)
{
    std::string shifted(text);
    for (char& letter : shifted) {
        if (letter >= from && letter < from + 26)
            letter = static_cast<char>(letter - from + to);
    }
    return shifted;
}

} // namespace

std::string trim(std::string_view text, std::string_view characters)
{
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(characters) - first + 1));
}

std::string to_lower(std::string_view text)
{
    return shift_letters(text, 'A', 'a');
}

std::string to_upper(std::string_view text)
{
    return shift_letters(text, 'a', 'A');
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to)
{
    std::string replaced;
    for (auto at = text.find(from); !from.empty() && at != std::string_view::npos; at = text.find(from)) {
        replaced.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return replaced.append(text);
}

std::string conceal(std::string_view text, std::vector<Concealed> secrets)
{
    std::ranges::sort(secrets, std::greater(), [](const Concealed& concealed) { return concealed.secret.size(); });
    std::string concealed(text);
    for (const auto& [secret, name] : secrets)
        concealed = replace_all(concealed, secret, name);
    return concealed;
}

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    for (auto at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
        pieces.emplace_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    pieces.emplace_back(text);
    return pieces;
}

bool is_digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::int64_t> parse_integer(std::string_view text)
{
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

bool is_valid_utf8(std::string_view bytes)
{
    return QByteArrayView(bytes).isValidUtf8();
}

std::string repair_utf8(std::string_view bytes)
{
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    return QString::fromUtf8(QByteArrayView(bytes)).toStdString();
}

std::string single_quoted(std::string_view text)
{
    std::string escaped(text);
    for (const auto& [from, to] : {std::pair{"\\", "\\\\"}, {"'", "\\'"}, {"\n", "\\n"}, {"\r", "\\r"}, {"\t", "\\t"}})
        escaped = replace_all(escaped, from, to);
    return "'" + escaped + "'";
}

std::string quoted_list(const std::vector<std::string>& texts)
{
    std::vector<std::string> items;
    std::ranges::transform(texts, std::back_inserter(items), single_quoted);
    return "[" + join(items, ", ") + "]";
}

std::string to_hex(std::string_view bytes)
{
    return QByteArrayView(bytes).toByteArray().toHex().toStdString();
}

namespace {

constexpr std::string_view RANDOM_SYMBOLS = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t RANDOM_SUFFIX_LENGTH = 8;

} // namespace

std::string generate_random_suffix()
{
    thread_local std::mt19937 generator{std::random_device()()};
    std::uniform_int_distribution<std::size_t> pick(0, RANDOM_SYMBOLS.size() - 1);
    std::string suffix(RANDOM_SUFFIX_LENGTH, ' ');
    std::ranges::generate(suffix, [&] { return RANDOM_SYMBOLS[pick(generator)]; });
    return suffix;
}

bool is_random_suffix(std::string_view text)
{
    return text.size() == RANDOM_SUFFIX_LENGTH &&
           std::ranges::all_of(text, [](char symbol) { return RANDOM_SYMBOLS.find(symbol) != std::string_view::npos; });
}

std::string random_id()
{
    return QUuid::createUuid().toString(QUuid::Id128).toStdString();
}

} // namespace brackwood
