#pragma once

#include "core_lib/common/json.hpp"

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace brackwood {

/// Everything that is wrong with the values offered for one section.
class ValidationError : public ValueError {
public:
    ValidationError(const std::string& model_name, std::vector<ValidationProblem> problems);

    std::vector<ValidationProblem> problems;
};

class SectionModel;

/// Receives the warning that a section's undeclared keys were dropped. It is written to standard error until the
/// plugins' interpreter starts; from then on it is a Python warning, which plugins can filter, catch or turn into an
/// error. An exception that it throws leaves the validation.
using ExtraFieldsWarning = void (*)(const std::string& text);
void set_extra_fields_warning(ExtraFieldsWarning warn);

/// What one key of a section holds. All but the last are in the order of `RecordModel::Member`, which the record
/// models check as they are compiled.
enum class FieldKind { Text, Flag, Integer, TextList, OptionalUuid, Table };

/// The kind of a record's member of type `Value`; none for a type that the settings cannot hold.
template <class Value>
struct FieldKindOf;
template <>
struct FieldKindOf<std::string> : std::integral_constant<FieldKind, FieldKind::Text> {};
template <>
struct FieldKindOf<bool> : std::integral_constant<FieldKind, FieldKind::Flag> {};
template <>
struct FieldKindOf<int> : std::integral_constant<FieldKind, FieldKind::Integer> {};
template <>
struct FieldKindOf<std::vector<std::string>> : std::integral_constant<FieldKind, FieldKind::TextList> {};
template <>
struct FieldKindOf<std::optional<std::string>> : std::integral_constant<FieldKind, FieldKind::OptionalUuid> {};

template <class Record, class Value>
constexpr FieldKind field_kind_of(Value Record::* /*member*/)
{
    return FieldKindOf<Value>::value;
}

/// Receives a value of the field's kind and returns the one to store, or throws `ValueError`.
using FieldValidator = Json (*)(const Json& value);

struct FieldSpec {
    std::string name;
    FieldKind kind;
    Json default_value;
    std::optional<std::vector<std::string>> choices; ///< Absent when any text will do.
    FieldValidator validator = nullptr;
    bool may_be_absent = false;
    const SectionModel* nested = nullptr; ///< The model of a table.
};

/// The schema of one table of the settings file.
class SectionModel {
public:
    SectionModel(std::string name, std::vector<FieldSpec> fields);

    const std::string& name() const { return name_; }
    const std::vector<FieldSpec>& fields() const { return fields_; }
    const FieldSpec* find_field(std::string_view name) const;

    /// Every field in declared order: converted to its kind, or its default when `input` lacks it.
    /// Undeclared keys are dropped with a warning. Throws `ValidationError` with every problem found.
    Json validate(const Json& input) const;

private:
    void warn_extra_fields(const Json& input) const;

    std::string name_;
    std::vector<FieldSpec> fields_;
};

/// A model whose one table of fields also converts between the values and the struct `Record`.
/// The struct's member initialisers are the defaults.
template <class Record>
class RecordModel : public SectionModel {
public:
    using Member = std::variant<std::string Record::*, bool Record::*, int Record::*,
                                std::vector<std::string> Record::*, std::optional<std::string> Record::*>;

    // A field's kind is the index of its member's alternative, so the two lists must not drift apart.
    static_assert(
        []<std::size_t... I>(std::index_sequence<I...>) {
            return ((field_kind_of(std::variant_alternative_t<I, Member>{}) == static_cast<FieldKind>(I)) && ...);
        }(std::make_index_sequence<std::variant_size_v<Member>>()),
        "FieldKind must follow the alternatives of Member");
    static_assert(static_cast<std::size_t>(FieldKind::Table) == std::variant_size_v<Member>,
                  "Only FieldKind::Table, a nested model, has no member of its own");

    struct Field {
        std::string name;
        Member member;
        std::vector<std::string> choices;
        FieldValidator validator = nullptr;
    };

    RecordModel(std::string name, std::vector<Field> table)
        : SectionModel(std::move(name), describe(table)), table_(std::move(table))
    {}

    Json dump(const Record& record) const
    {
        auto values = Json::object();
        for (const auto& field : table_)
            values[field.name] = read(record, field);
        return values;
    }

    /// `values` must have come from `validate`.
    Record build(const Json& values) const
    {
        Record record;
        for (const auto& field : table_)
            std::visit([&](auto member) { assign(record.*member, values.at(field.name)); }, field.member);
        return record;
    }

private:
    static std::vector<FieldSpec> describe(const std::vector<Field>& table)
    {
        std::vector<FieldSpec> fields;
        for (const auto& field : table) {
            const auto kind = static_cast<FieldKind>(field.member.index());
            const auto choices = field.choices.empty() ? std::nullopt : std::optional(field.choices);
            fields.push_back({field.name, kind, read(Record{}, field), choices, field.validator});
        }
        return fields;
    }

    static Json read(const Record& record, const Field& field)
    {
        return std::visit([&](auto member) { return value_of(record.*member); }, field.member);
    }

    static Json value_of(const auto& value) { return value; }
    static Json value_of(const std::optional<std::string>& value) { return value ? Json(*value) : Json(); }

    static void assign(auto& target, const Json& value) { value.get_to(target); }
    static void assign(std::optional<std::string>& target, const Json& value)
    {
        target = value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
    }

    std::vector<Field> table_;
};

/// The canonical form of a UUID written with or without hyphens, braces or "urn:uuid:", in either case.
std::optional<std::string> parse_uuid(std::string_view text);

} // namespace brackwood
