#include "core_lib/common/toml.hpp"

#include "core_lib/common/files.hpp"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <algorithm>
#include <sstream>

namespace brackwood {
namespace {

Json as_json(const toml::node& node)
{
    if (const auto* table = node.as_table()) {
        auto object = Json::object();
        for (const auto& [key, value] : *table)
            object[std::string(key.str())] = as_json(value);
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

} // namespace

Json parse_toml(std::string_view text)
{
    try {
        return as_json(toml::parse(text));
    } catch (const toml::parse_error& error) {
        const auto& at = error.source().begin;
        throw TomlSyntaxError(fmt::format("{} (at line {}, column {})", error.description(), at.line, at.column));
    }
}

Json read_toml(const std::filesystem::path& path)
{
    return parse_toml(read_file(path));
}

std::string render_toml(const Json& tables)
{
    std::string text;
    for (const auto& [name, table] : tables.items()) {
        text += fmt::format("{}[{}]\n", text.empty() ? "" : "\n", render_key(name));
        for (const auto& assignment : render_assignments(table))
            text += assignment + "\n";
    }
    return text;
}

} // namespace brackwood
