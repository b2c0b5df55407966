#pragma once

#include "core_lib/common/date_time.hpp"
#include "core_lib/common/text.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {

/// An account's expiry time, which a plugin gives as a text or as a datetime. Absent for anything else.
inline std::optional<std::string> load_expiry(py::handle value)
{
    if (py::isinstance<py::str>(value))
        return load_text(value);
    if (py::isinstance(value, imported("datetime", "datetime")))
        return from_python<DateTime>(value).text();
    return std::nullopt;
}

/// An expiry time for the record, which refuses anything else with a `TypeError`.
inline std::string datetime_string(py::handle value, const std::string& field_name)
{
    if (auto expiry = load_expiry(value))
        return *expiry;
    throw py::type_error(fmt::format("\"{}\" must be a datetime or a string", field_name));
}

/// A field that is read from Python by `load` instead of by its type's conversion.
template <class Record, class Value, class Load>
Member field_loaded_by(const char* name, Value Record::*field, Load load)
{
    Member member = named_field<Record>(name, field);
    member.set = [field, load](void* record, py::handle value) {
        Value& target = static_cast<Record*>(record)->*field;
        if (detail::Nullable<Value> && value.is_none())
            target = {};
        else
            target = load(value);
    };
    return member;
}

/// `fields`, with each of `replacements` in the place of the field of its name.
inline Members replacing(Members fields, const std::vector<Member>& replacements)
{
    for (const auto& replacement : replacements)
        *std::ranges::find(fields.list, replacement.name, &Member::name) = replacement;
    return fields;
}

/// The two expiry fields of a record that refuses other types with a `TypeError`.
template <class Record>
std::vector<Member> expiry_fields()
{
    const auto field = [](const char* name, std::string Record::*text) {
        return field_loaded_by(name, text, [name](py::handle value) { return datetime_string(value, name); });
    };
    return {field("access_token_expires_at", &Record::access_token_expires_at),
            field("refresh_token_expires_at", &Record::refresh_token_expires_at)};
}

} // namespace brackwood::python
