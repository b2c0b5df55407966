#include "core_lib/common/toml.hpp"

#include "core_lib/common/files.hpp"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <algorithm>
#include <sstream>
#include <unordered_map>

namespace brackwood {
namespace {

/// The parser makes a table of each part of a dotted key or a header, and frees them by recursion: a key of 100,000
/// parts ends the process before any error could be reported. This follows the nesting of the text without building
/// anything, counting the root, the tables of keys and headers, and the arrays and inline tables, so that the parser
/// only ever sees a document that every later walk of it can bear. It counts the values on the way, each key part,
/// table, array and element, since the parser builds a node of a hundred bytes and more for each of them: within
/// the bytes that a written document may take, `x = [0,0,...]` would hold two million. Text that is not TOML it
/// leaves to the parser.
class NestingCheck {
public:
    /// Throws `TomlSyntaxError` where `text` nests deeper than `MAX_DOCUMENT_DEPTH` or holds more than
    /// `MAX_TOML_VALUES` values.
    static void run(std::string_view text) { NestingCheck(text).statements(); }

private:
    explicit NestingCheck(std::string_view text) : text_(text) {}

    /// An open array or inline table.
    struct Frame {
        std::size_t depth;       ///< Its own, the outermost table counted.
        std::size_t value_depth; ///< That of the tables that enclose its current value.
        bool is_table;
    };

    void statements()
    {
        std::size_t table_depth = 1;
        for (skip_blanks(); at_ < text_.size(); skip_blanks()) {
            if (text_[at_] != '[') {
                value(table_depth + key_parts('=', table_depth) - 1);
            } else {
                ++at_;
                const bool is_array = take('[');
                table_depth = key_parts(']', 2) + 1;
                if (is_array && take(']'))
                    require(++table_depth);
            }
        }
    }

    /// Counts the parts of a key up to `stop`. Each dot opens a table one level deeper, the first at `first` + 1.
    std::size_t key_parts(char stop, std::size_t first)
    {
        std::size_t parts = 1;
        count_value();
        while (at_ < text_.size() && text_[at_] != '\n') {
            const char c = text_[at_];
            if (c == '"' || c == '\'') {
                skip_text(c);
                continue;
            }
            ++at_;
            if (c == stop)
                break;
            if (c == '.') {
                require(first + parts++);
                count_value();
            }
        }
        return parts;
    }

    /// A value and the arrays and inline tables that it opens, up to the end of its line.
    void value(std::size_t depth)
    {
        std::vector<Frame> frames;
        while (at_ < text_.size() && (text_[at_] != '\n' || !frames.empty())) {
            const char c = text_[at_];
            if (c == '"' || c == '\'') {
                skip_text(c);
                continue;
            }
            ++at_;
            if (c == '#') {
                at_ = std::min(text_.find('\n', at_), text_.size());
            } else if (c == '[' || c == '{') {
                const auto inner = (frames.empty() ? depth : frames.back().value_depth) + 1;
                require(inner);
                count_value();
                frames.push_back({.depth = inner, .value_depth = inner, .is_table = c == '{'});
                inline_key(frames.back());
            } else if (c == ',' && !frames.empty()) {
                count_value();
                inline_key(frames.back());
            } else if ((c == ']' || c == '}') && !frames.empty()) {
                frames.pop_back();
            }
        }
    }

    void inline_key(Frame& frame)
    {
        while (frame.is_table && at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t'))
            ++at_;
        if (frame.is_table && at_ < text_.size() && text_[at_] != '}')
            frame.value_depth = frame.depth + key_parts('=', frame.depth) - 1;
    }

    /// A text in either quotes, on one line or, in three quotes, on several.
    void skip_text(char quote)
    {
        const bool is_long = text_.substr(at_, 3) == std::string(3, quote);
        at_ += is_long ? 3 : 1;
        while (at_ < text_.size() && (is_long || text_[at_] != '\n')) {
            const char c = text_[at_++];
            if (c == '\\' && quote == '"')
                ++at_;
            else if (c == quote && (!is_long || text_.substr(at_, 2) == std::string(2, quote))) {
                // A long text may end in one or two quotes of its own, before the three that close it.
                at_ = is_long ? std::min(text_.find_first_not_of(quote, at_), text_.size()) : at_;
                return;
            }
        }
    }

    /// Blanks, line breaks and comments between statements.
    void skip_blanks()
    {
        while (at_ < text_.size()) {
            if (text_[at_] == '#')
                at_ = std::min(text_.find('\n', at_), text_.size());
            else if (std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
                ++at_;
            else
                return;
        }
    }

    bool take(char c)
    {
        const bool is_there = at_ < text_.size() && text_[at_] == c;
        at_ += is_there ? 1 : 0;
        return is_there;
    }

    void require(std::size_t depth) const
    {
        if (depth <= MAX_DOCUMENT_DEPTH)
            return;
        const auto before = text_.substr(0, at_);
        const auto line_start = before.rfind('\n');
        throw TomlSyntaxError(fmt::format("Tables, arrays and keys nested too deeply, beyond {} levels (at line {}, "
                                          "column {})",
                                          MAX_DOCUMENT_DEPTH, std::ranges::count(before, '\n') + 1,
                                          at_ - (line_start == std::string_view::npos ? 0 : line_start + 1)));
    }

    void count_value()
    {
        if (++values_ > MAX_TOML_VALUES)
            throw TomlSyntaxError(fmt::format("More than {} values, far more than any real document holds (at line {})",
                                              MAX_TOML_VALUES, std::ranges::count(text_.substr(0, at_), '\n') + 1));
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t values_ = 0;
};

/// Throws `TomlSyntaxError` for every fault of the text.
toml::table parse_table(std::string_view text)
{
    NestingCheck::run(text);
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        const auto& at = error.source().begin;
        throw TomlSyntaxError(fmt::format("{} (at line {}, column {})", error.description(), at.line, at.column));
    }
}

Json as_json(const toml::node& node)
{
    if (const auto* table = node.as_table()) {
        auto object = Json::object();
        // A table's keys are unique, so the search of each new key, which would take a large table quadratic time,
        // is not needed.
        Json::object_t::Container& members = object.get_ref<Json::object_t&>();
        members.reserve(table->size());
        for (const auto& [key, value] : *table)
            members.emplace_back(std::string(key.str()), as_json(value));
        return object;
    }
    if (const auto* array = node.as_array()) {
        auto list = Json::array();
        for (const auto& value : *array)
            list.push_back(as_json(value));
        return list;
    }
    if (const auto* text = node.as_string())
        return text->get();
    if (const auto* flag = node.as_boolean())
        return flag->get();
    if (const auto* integer = node.as_integer())
        return integer->get();
    if (const auto* real = node.as_floating_point())
        return real->get();
    return Json::binary({});
}

std::string render_text(const std::string& text)
{
    std::ostringstream out;
    out << toml::toml_formatter(toml::value(text), toml::format_flags::allow_unicode_strings);
    return out.str();
}

std::string render_key(const std::string& key)
{
    const auto is_bare = [](unsigned char c) { return std::isalnum(c) != 0 || c == '_' || c == '-'; };
    return !key.empty() && std::ranges::all_of(key, is_bare) ? key : render_text(key);
}

std::string render_value(const Json& value);

std::vector<std::string> render_assignments(const Json& table)
{
    std::vector<std::string> assignments;
    for (const auto& [key, value] : table.items()) {
        if (!value.is_null())
            assignments.push_back(render_key(key) + " = " + render_value(value));
    }
    return assignments;
}

std::string render_value(const Json& value)
{
    if (value.is_string())
        return render_text(value.get<std::string>());
    if (value.is_object())
        return "{" + join(render_assignments(value), ", ") + "}";
    if (!value.is_array())
        return value.dump();
    std::vector<std::string> items;
    for (const auto& item : value)
        items.push_back(render_value(item));
    return "[" + join(items, ", ") + "]";
}

/// Follows strings, comments and arrays across lines, so that a line that opens a table can be told from a line of a
/// value that happens to start with "[".
class LineReader {
public:
    enum class Line { Table, Comment, Blank, Other };

    Line read(std::string_view line)
    {
        const bool at_top = in_ == In::Nothing && depth_ == 0;
        const auto start = line.find_first_not_of(" \t\r");
        if (at_top && (start == std::string_view::npos))
            return Line::Blank;
        if (at_top && line[start] == '#')
            return Line::Comment;
        // A header's own brackets, and any in its quoted keys, are no array.
        if (at_top && line[start] == '[')
            return Line::Table;
        follow(line);
        return Line::Other;
    }

private:
    enum class In { Nothing, Text, Literal, LongText, LongLiteral };

    void follow(std::string_view line)
    {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            switch (in_) {
            case In::Nothing:
                if (c == '#')
                    return;
                if (c == '"' || c == '\'') {
                    const bool is_long = line.substr(i, 3) == std::string(3, c);
                    in_ = c == '"' ? (is_long ? In::LongText : In::Text) : (is_long ? In::LongLiteral : In::Literal);
                    i += is_long ? 2 : 0;
                } else if (c == '[') {
                    ++depth_;
                } else if (c == ']') {
                    --depth_;
                }
                break;
            case In::Text:
            case In::LongText:
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    close(line, i, '"');
                break;
            case In::Literal:
            case In::LongLiteral:
                if (c == '\'')
                    close(line, i, '\'');
                break;
            }
        }
        // A one-line string cannot go on past its line.
        if (in_ == In::Text || in_ == In::Literal)
            in_ = In::Nothing;
    }

    /// A long string ends at a run of three or more quotes, of which the first one or two still belong to it.
    void close(std::string_view line, std::size_t& i, char quote)
    {
        if (in_ == In::Text || in_ == In::Literal) {
            in_ = In::Nothing;
            return;
        }
        const auto run = std::min(line.find_first_not_of(quote, i), line.size()) - i;
        if (run >= 3)
            in_ = In::Nothing;
        i += run - 1;
    }

    In in_ = In::Nothing;
    int depth_ = 0;
};

/// The lines under one header, or before the first.
struct Chunk {
    std::optional<std::string> table; ///< The top-level name that the header opens.
    std::vector<std::string> lines;
};

std::string top_level_name(std::string_view header)
{
    const auto parsed = parse_table(header);
    if (parsed.size() != 1)
        throw TomlSyntaxError("not one table");
    return std::string(parsed.begin()->first.str());
}

/// Absent where the text cannot be followed, which the parser would have refused anyway.
std::optional<std::vector<Chunk>> chunks_of(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<Chunk> chunks(1);
    std::size_t comments = 0; ///< How many lines at the end of the last chunk are comments, directly above.
    LineReader reader;
    try {
        for (const auto& line : split(text, '\n')) {
            const auto kind = reader.read(line);
            if (kind == LineReader::Line::Table) {
                auto& before = chunks.back().lines;
                Chunk chunk{.table = top_level_name(line)};
                chunk.lines.assign(before.end() - static_cast<std::ptrdiff_t>(comments), before.end());
                before.resize(before.size() - comments);
                chunks.push_back(std::move(chunk));
            }
            comments = kind == LineReader::Line::Comment ? comments + 1 : 0;
            chunks.back().lines.push_back(line);
        }
    } catch (const TomlSyntaxError&) {
        return std::nullopt;
    }
    return chunks;
}

/// The lines, without the blank ones around them.
std::string text_of(std::vector<std::string> lines)
{
    const auto is_blank = [](const std::string& line) { return trim(line).empty(); };
    while (!lines.empty() && is_blank(lines.back()))
        lines.pop_back();
    const auto first = std::ranges::find_if_not(lines, is_blank);
    std::string text;
    for (auto line = first; line != lines.end(); ++line)
        text += *line + "\n";
    return text;
}

toml::table only(const toml::table& document, const std::string& name)
{
    toml::table entry;
    document.get(name)->visit([&](const auto& value) { entry.insert(name, value); });
    return entry;
}

bool holds_exactly(const std::string& text, const toml::table& entry)
{
    try {
        return parse_table(text) == entry;
    } catch (const TomlSyntaxError&) {
        return false;
    }
}

TomlPassage rendered(const toml::table& entry, const std::string& name, std::optional<std::string> after)
{
    std::ostringstream out;
    out << toml::toml_formatter(entry, toml::format_flags::allow_unicode_strings);
    auto text = out.str();
    if (!text.ends_with('\n'))
        text += '\n';
    const bool is_table = text.starts_with('[');
    return {.name = name, .text = text, .after = is_table ? std::move(after) : std::nullopt, .is_table = is_table};
}

} // namespace

std::vector<TomlPassage> unknown_passages(std::string_view text, const std::vector<std::string>& known)
{
    toml::table document;
    try {
        document = parse_table(text);
    } catch (const TomlSyntaxError&) {
        return {};
    }
    const auto chunks = chunks_of(text);
    // Every chunk of an entry, in order, since an array of tables depends on it; gathered in one pass, so that a
    // document of many tables takes time in its length, not in its square.
    std::vector<TomlPassage> passages;
    std::unordered_map<std::string, std::size_t> seen;
    std::optional<std::string> after;
    for (std::size_t i = 0; chunks && i < chunks->size(); ++i) {
        const auto& name = (*chunks)[i].table;
        if (!name || is_one_of(*name, known)) {
            after = name ? name : after;
            continue;
        }
        const auto [at, is_new] = seen.try_emplace(*name, passages.size());
        if (is_new)
            passages.push_back({.name = *name, .after = after});
        passages[at->second].text += text_of((*chunks)[i].lines);
    }
    for (auto& passage : passages) {
        auto entry = only(document, passage.name);
        if (!holds_exactly(passage.text, entry))
            passage = rendered(entry, passage.name, passage.after);
    }
    // Those that the lines before the first table give, or that the text did not let us find.
    std::vector<TomlPassage> at_top;
    for (const auto& [key, value] : document) {
        const std::string name(key.str());
        if (!is_one_of(name, known) && !seen.contains(name))
            at_top.push_back(rendered(only(document, name), name, std::nullopt));
    }
    passages.insert(passages.begin(), at_top.begin(), at_top.end());
    return passages;
}

Json parse_toml(std::string_view text)
{
    return as_json(parse_table(text));
}

Json read_toml(const std::filesystem::path& path)
{
    return parse_toml(read_file(path, MAX_WRITTEN_DOCUMENT_BYTES));
}

std::string render_toml(const Json& tables, const std::vector<TomlPassage>& kept)
{
    std::vector<const TomlPassage*> left;
    std::string roots;
    for (const auto& passage : kept) {
        if (tables.contains(passage.name))
            continue;
        if (passage.is_table)
            left.push_back(&passage);
        else
            roots += passage.text;
    }
    std::string text = roots;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : "\n") + part; };
    const auto add_passages_after = [&](const std::optional<std::string>& table) {
        for (const auto* passage : left) {
            if (passage->after == table)
                add(passage->text);
        }
        std::erase_if(left, [&](const TomlPassage* passage) { return passage->after == table; });
    };

    add_passages_after(std::nullopt);
    for (const auto& [name, table] : tables.items()) {
        std::string part = fmt::format("[{}]\n", render_key(name));
        for (const auto& assignment : render_assignments(table))
            part += assignment + "\n";
        add(part);
        add_passages_after(name);
    }
    // After a table that is no longer written.
    for (const auto* passage : left)
        add(passage->text);
    return text;
}

} // namespace brackwood
