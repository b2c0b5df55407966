#include "python/bridge/fields.hpp"

#include <algorithm>

namespace brackwood::python {
namespace {

py::dict dump_members(const Members& members, const void* record)
{
    py::dict values;
    for (const auto& field : members.list)
        values[field.name.c_str()] = field.get(record);
    return values;
}

py::object make_record_class(py::handle module, const char* name, const Members& members, const RecordOptions& options)
{
    py::list fields;
    for (const auto& field : members.list) {
        py::object initial = py::none();
        if (fields.size() >= options.required)
            initial = py::cpp_function([create = members.create, get = field.get] { return get(create().get()); });
        fields.append(py::make_tuple(field.name, initial, std::ranges::count(options.secret, field.name) > 0));
    }
    const auto bases = options.base ? py::make_tuple(binding_of(*options.base).type) : py::tuple();
    return imported("_brackwood.records", "make_record")(module, name, fields, bases, options.frozen);
}

} // namespace

py::object bind_record(py::handle module, const char* name, const Members& members, const RecordOptions& options)
{
    const auto type = make_record_class(module, name, members, options);
    TypeBinding binding{
        .type = type,
        .load =
            [members, type, name](py::handle value) {
                if (!py::isinstance(value, type))
                    throw_wrong_type(name, value);
                auto record = members.create();
                for (const auto& field : members.list)
                    field.set(record.get(), value.attr(field.name.c_str()));
                return record;
            },
        .dump = [members, type](const void* record) { return type(**dump_members(members, record)); },
    };
    if (!options.frozen) {
        binding.write_back = [members](py::handle target, const void* record) {
            imported("_brackwood.records", "update_record")(target, dump_members(members, record));
        };
    }
    bind_type(*members.type, std::move(binding));
    return type;
}

void bind_tuple(const Members& members)
{
    const auto load = [members](py::handle value) {
        const auto items = load_items(value, members.list.size());
        auto record = members.create();
        for (std::size_t index = 0; index < items.size(); ++index)
            members.list[index].set(record.get(), items[index]);
        return record;
    };
    const auto dump = [members](const void* record) {
        return py::tuple(dump_members(members, record).attr("values")());
    };
    bind_type(*members.type, {.load = load, .dump = dump});
}

void bind_mapping(const Members& members, bool as_options)
{
    TypeBinding binding;
    binding.load = [members](py::handle value) {
        const auto values = load_mapping(value);
        auto record = members.create();
        for (const auto& field : members.list) {
            // None where the C++ type has no such value asks for the default.
            if (values.contains(field.name) && (field.nullable || !values[field.name.c_str()].is_none()))
                field.set(record.get(), values[field.name.c_str()]);
        }
        return record;
    };
    binding.dump = [members](const void* record) { return dump_members(members, record); };
    if (as_options)
        std::ranges::transform(members.list, std::back_inserter(binding.options), &Member::name);
    bind_type(*members.type, std::move(binding));
}

} // namespace brackwood::python
