#include "core_lib/common/text.hpp"

#include "core_lib/common/partial_match.hpp"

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
    // Every byte that an occurrence covers is hidden, so the runs of overlapping occurrences are found first: replacing
    // one occurrence of a secret whose end is also its beginning would leave the rest of the next one showing.
    struct Run {
        std::size_t begin;
        std::size_t end;
        std::string_view name;
    };
    std::vector<Run> runs;
    for (const auto& [secret, name] : secrets) {
        PartialMatch match{std::string(secret)};
        const auto first = runs.size();
        for (std::size_t at = 0; at < text.size(); ++at) {
            match.advance(text[at]);
            if (!match.whole())
                continue;
            const auto begin = at + 1 - secret.size();
            if (runs.size() > first && begin < runs.back().end)
                runs.back().end = at + 1;
            else
                runs.push_back({begin, at + 1, name});
        }
    }
    // Where runs begin together, the longest names them, so that a secret that holds another is named as itself.
    std::ranges::sort(runs, [](const Run& one, const Run& other) {
        return one.begin != other.begin ? one.begin < other.begin : one.end > other.end;
    });

    std::string concealed;
    std::size_t shown = 0;
    for (std::size_t index = 0; index < runs.size();) {
        const auto [begin, first_end, name] = runs[index];
        auto end = first_end;
        while (++index < runs.size() && runs[index].begin < end)
            end = std::max(end, runs[index].end);
        concealed.append(text.substr(shown, begin - shown)).append(name);
        shown = end;
    }
    return concealed.append(text.substr(shown));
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
