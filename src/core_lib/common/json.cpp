#include "core_lib/common/json.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/oversized_document.hpp"
#include "core_lib/platform/platform.hpp"

#include <cmath>
#include <unordered_map>

namespace brackwood {

namespace {

/// The library's own builder searches an object for each new key, and copies it whenever it grows.
class DocumentBuilder final : public nlohmann::json_sax<Json> {
public:
    Json document;

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t&) override { return add(value); }
    bool string(string_t& value) override { return add(value); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(); }
    bool start_array(std::size_t) override { return open(); }

    bool key(string_t& name) override
    {
        count();
        open_.back().keys.push_back(name);
        return true;
    }

    bool end_array() override { return add(std::move(close().values)); }

    bool end_object() override
    {
        auto [keys, values] = close();
        Json object = Json::object();
        Json::object_t::Container& members = object.get_ref<Json::object_t&>();
        members.reserve(keys.size());
        std::unordered_map<std::string_view, std::size_t> positions;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto [position, is_new] = positions.try_emplace(keys[i], members.size());
            if (is_new)
                members.emplace_back(keys[i], nullptr);
            members[position->second].second = std::move(values[i]);
        }
        return add(std::move(object));
    }

    bool parse_error(std::size_t position, const std::string&, const Json::exception&) override
    {
        throw JsonError(fmt::format("Invalid JSON at byte {}", position));
    }

private:
    struct Container {
        std::vector<std::string> keys;
        Json::array_t values;
    };

    bool open()
    {
        if (open_.size() == MAX_DOCUMENT_DEPTH)
            throw JsonError("Invalid JSON: nested too deeply");
        open_.emplace_back();
        return true;
    }

    Container close()
    {
        auto innermost = std::move(open_.back());
        open_.pop_back();
        return innermost;
    }

    void count()
    {
        if (++values_ > MAX_DOCUMENT_VALUES)
            throw OversizedDocumentError(OversizedDocumentError::Bound::Values, MAX_DOCUMENT_VALUES,
                                         fmt::format("Invalid JSON: more than {} values", MAX_DOCUMENT_VALUES));
    }

    /// Every value comes here once, a container when it closes.
    bool add(Json value)
    {
        count();
        if (open_.empty())
            document = std::move(value);
        else
            open_.back().values.push_back(std::move(value));
        return true;
    }

    std::vector<Container> open_;
    std::size_t values_ = 0;
};

/// The values of a document as `DocumentBuilder` counts them, its keys among them, once each is known to have a form in
/// JSON. Recursion is safe: no document nests deeper than the readers allow.
std::size_t storable_values(const Json& value)
{
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        throw JsonError(fmt::format("{} cannot be written as JSON", value.get<double>()));
    std::size_t values = value.is_object() ? 1 + value.size() : 1;
    if (value.is_structured()) {
        for (const auto& item : value)
            values += storable_values(item);
    }
    return values;
}

} // namespace

Json parse_json(std::string_view text)
{
    DocumentBuilder builder;
    Json::sax_parse(text, &builder);
    return std::move(builder.document);
}

Json read_json_file(const fs::path& path)
{
    return parse_json(read_file(path));
}

std::string dump_json(const Json& document, int indent)
{
    return document.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string dump_stored_json(const Json& document, int indent, bool ascii_only)
{
    using enum OversizedDocumentError::Bound;
    if (const auto values = storable_values(document); values > MAX_DOCUMENT_VALUES)
        throw OversizedDocumentError(Values, MAX_DOCUMENT_VALUES,
                                     fmt::format("The document holds {} values, more than the {} that are read back",
                                                 values, MAX_DOCUMENT_VALUES));
    auto text = replace_all(document.dump(indent, ' ', ascii_only, Json::error_handler_t::replace), "\n",
                            get_platform_info().line_ending());
    if (text.size() > MAX_BYTES_IN_MEMORY)
        throw OversizedDocumentError(
            Bytes, MAX_BYTES_IN_MEMORY,
            fmt::format("The document would take {} bytes, more than the {} MiB that are read back", text.size(),
                        MAX_BYTES_IN_MEMORY >> 20U));
    return text;
}

const Json* find_member(const Json& parent, std::string_view key)
{
    if (parent.is_object()) {
        for (const auto& [name, value] : parent.get_ref<const Json::object_t&>()) {
            if (name == key)
                return &value;
        }
    }
    return nullptr;
}

Json* find_member(Json& parent, std::string_view key)
{
    return const_cast<Json*>(find_member(std::as_const(parent), key));
}

const Json& member(const Json& parent, std::string_view key)
{
    static const Json absent;
    const auto* value = find_member(parent, key);
    return value ? *value : absent;
}

const Json& object_at(const Json& parent, std::string_view key)
{
    static const Json absent = Json::object();
    const auto& value = member(parent, key);
    return value.is_object() ? value : absent;
}

const Json& array_at(const Json& parent, std::string_view key)
{
    static const Json absent = Json::array();
    const auto& value = member(parent, key);
    return value.is_array() ? value : absent;
}

std::optional<std::string> text_at(const Json& parent, std::string_view key)
{
    const auto& value = member(parent, key);
    return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

std::optional<std::string> filled_text_at(const Json& parent, std::string_view key)
{
    auto text = text_at(parent, key);
    return text == "" ? std::nullopt : text;
}

std::optional<std::int64_t> integer_at(const Json& parent, std::string_view key)
{
    const auto& value = member(parent, key);
    if (value.is_number_unsigned() && !std::in_range<std::int64_t>(value.get<std::uint64_t>()))
        return std::nullopt;
    return value.is_number_integer() ? std::optional(value.get<std::int64_t>()) : std::nullopt;
}

std::optional<std::uintmax_t> size_at(const Json& parent, std::string_view key)
{
    const auto size = integer_at(parent, key);
    return size > 0 ? std::optional<std::uintmax_t>(*size) : std::nullopt;
}

std::optional<bool> flag_at(const Json& parent, std::string_view key)
{
    const auto& value = member(parent, key);
    return value.is_boolean() ? std::optional(value.get<bool>()) : std::nullopt;
}

std::vector<std::string> texts_of(const Json& array)
{
    std::vector<std::string> texts;
    if (array.is_array()) {
        for (const auto& element : array) {
            if (element.is_string())
                texts.push_back(element.get<std::string>());
        }
    }
    return texts;
}

bool is_truthy(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value != 0;
    if (value.is_string())
        return !value.get_ref<const std::string&>().empty();
    return !value.empty();
}

bool same_json(const Json& left, const Json& right)
{
    if (left.is_array() && right.is_array())
        return std::equal(left.begin(), left.end(), right.begin(), right.end(), same_json);
    if (!left.is_object() || !right.is_object())
        return left == right;
    const auto has_twin = [&](const auto& entry) {
        const auto* twin = find_member(right, entry.first);
        return twin && same_json(entry.second, *twin);
    };
    return left.size() == right.size() && std::ranges::all_of(left.get_ref<const Json::object_t&>(), has_twin);
}

std::string display_text(const Json& value)
{
    return value.is_string() ? value.get<std::string>() : dump_json(value, -1);
}

} // namespace brackwood
