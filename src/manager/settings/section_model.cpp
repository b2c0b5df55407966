#include "manager/settings/section_model.hpp"

#include "core_lib/common/text.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace brackwood {
namespace {

void print_warning(const std::string& text)
{
    fmt::print(stderr, "{}\n", text);
}

std::atomic<ExtraFieldsWarning> extra_fields_warning = &print_warning;

Json as_text(const Json& value, const std::optional<std::vector<std::string>>& choices)
{
    if (choices && !(value.is_string() && is_one_of(value.get<std::string>(), *choices)))
        throw ValueError("must be one of " + quoted_list(*choices));
    if (!value.is_string())
        throw ValueError("must be a string");
    return value;
}

Json as_flag(const Json& value)
{
    if (value == true || value == "true" || value == 1)
        return true;
    if (value == false || value == "false" || value == 0)
        return false;
    throw ValueError("must be true or false");
}

Json as_integer(const Json& value)
{
    if (value.is_number_integer())
        return value;
    // Beyond this a double no longer holds every whole number.
    constexpr double EXACT_LIMIT = 0x1p53;
    if (value.is_number_float()) {
        const auto real = value.get<double>();
        if (std::abs(real) < EXACT_LIMIT && std::trunc(real) == real)
            return static_cast<std::int64_t>(real);
    }
    if (value.is_string()) {
        if (const auto number = parse_integer(trim(value.get<std::string>())))
            return *number;
    }
    throw ValueError("must be an integer");
}

Json as_uuid(const Json& value)
{
    if (const auto uuid = value.is_string() ? parse_uuid(value.get<std::string>()) : std::nullopt)
        return *uuid;
    throw ValueError("must be a UUID");
}

Json convert(const FieldSpec& field, const Json& value)
{
    switch (field.kind) {
    case FieldKind::Text:
        return as_text(value, field.choices);
    case FieldKind::Flag:
        return as_flag(value);
    case FieldKind::Integer:
        return as_integer(value);
    case FieldKind::TextList:
        if (!value.is_array())
            throw ValueError("must be a list");
        break;
    case FieldKind::OptionalUuid:
        // A validator does its own parsing, so that the message can say what the UUID is for.
        return field.validator ? value : as_uuid(value);
    case FieldKind::Table:
        return field.nested->validate(value);
    }
    return value;
}

Json check_field(const FieldSpec& field, const Json& input, std::vector<ValidationProblem>& problems)
{
    if (field.may_be_absent && input.is_null())
        return input;
    try {
        const auto value = convert(field, input);
        for (std::size_t i = 0; field.kind == FieldKind::TextList && i < value.size(); ++i) {
            if (!value[i].is_string())
                problems.push_back({{field.name, std::to_string(i)}, "must be a string"});
        }
        return field.validator ? field.validator(value) : value;
    } catch (const ValidationError& nested) {
        for (auto problem : nested.problems) {
            problem.location.insert(problem.location.begin(), field.name);
            problems.push_back(std::move(problem));
        }
    } catch (const ValueError& refusal) {
        problems.push_back({{field.name}, refusal.what()});
    }
    return {};
}

} // namespace

ValidationError::ValidationError(const std::string& model_name, std::vector<ValidationProblem> problems)
    : ValueError(fmt::format("Invalid {}:\n{}", model_name, SectionProblems{model_name, problems}.text())),
      problems(std::move(problems))
{}

SectionModel::SectionModel(std::string name, std::vector<FieldSpec> fields)
    : name_(std::move(name)), fields_(std::move(fields))
{}

const FieldSpec* SectionModel::find_field(std::string_view name) const
{
    const auto found = std::ranges::find(fields_, name, &FieldSpec::name);
    return found == fields_.end() ? nullptr : &*found;
}

Json SectionModel::validate(const Json& input) const
{
    if (!input.is_object())
        throw ValidationError(name_, {{{}, "must be a table"}});
    warn_extra_fields(input);

    auto values = Json::object();
    std::vector<ValidationProblem> problems;
    for (const auto& field : fields_) {
        const auto given = input.find(field.name);
        values[field.name] = given == input.end() ? field.default_value : check_field(field, *given, problems);
    }
    if (!problems.empty())
        throw ValidationError(name_, std::move(problems));
    return values;
}

void SectionModel::warn_extra_fields(const Json& input) const
{
    std::vector<std::string> extra;
    for (const auto& item : input.items()) {
        if (!find_field(item.key()))
            extra.push_back(item.key());
    }
    if (extra.empty())
        return;
    std::ranges::sort(extra);
    extra_fields_warning.load()(fmt::format("{}: ignored extra fields: {}", name_, quoted_list(extra)));
}

void set_extra_fields_warning(ExtraFieldsWarning warn)
{
    extra_fields_warning = warn;
}

std::optional<std::string> parse_uuid(std::string_view text)
{
    auto digits = to_lower(trim(replace_all(replace_all(text, "urn:", ""), "uuid:", ""), "{}"));
    std::erase(digits, '-');
    if (digits.size() != 32 || digits.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    for (const std::size_t position : {20U, 16U, 12U, 8U})
        digits.insert(position, "-");
    return digits;
}

} // namespace brackwood
