// A section model is a Python class, and a section's values an instance of it.

#include "manager/settings/settings_manager.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {
namespace {

constexpr const char* MODULE = "manager.settings_models";

const SectionModel& load_model(py::handle type)
{
    if (!py::isinstance<py::type>(type) || !py::hasattr(type, "_model"))
        throw ModelRegistrationError("The model must be a class derived from WarnExtraModel");
    return *py::capsule(type.attr("_model")).get_pointer<const SectionModel>();
}

py::object dump_model(const SectionModel& model)
{
    return imported(MODULE, "_classes")[py::int_(reinterpret_cast<std::uintptr_t>(&model))];
}

/// Makes `type` the class of the model.
void adopt_model(py::handle type, const SectionModel& model)
{
    type.attr("_model") = py::capsule(&model);
    imported(MODULE, "_classes")[py::int_(reinterpret_cast<std::uintptr_t>(&model))] = type;
}

void adopt_launcher_model(Module& module, const SectionModel& model)
{
    py::list uuid_fields;
    for (const auto& field : model.fields()) {
        if (field.kind == FieldKind::OptionalUuid)
            uuid_fields.append(field.name);
    }
    adopt_model(module.object().attr("_launcher_model")(model.name(), uuid_fields), model);
}

/// A plugin's own model. A manager may use it until the program ends, so it is never freed.
void declare_model(py::handle type, std::vector<FieldSpec> fields)
{
    adopt_model(type, *new SectionModel(load_text(type.attr("__name__")), std::move(fields)));
}

Section load_section(py::handle value)
{
    if (!py::isinstance(value, imported(MODULE, "WarnExtraModel")))
        throw_wrong_type("a settings section", value);
    return {&load_model(py::type::handle_of(value)), load_document(value)};
}

py::object dump_section(const Section& section)
{
    return dump_model(*section.model).attr("_from_valid")(dump_document(section.values));
}

/// Of the user-warning category, so that Python's filters and `warnings.catch_warnings` see it.
void warn_in_python(const std::string& text)
{
    with_python([&] { imported("warnings", "warn")(text, py::handle(PyExc_UserWarning)); });
}

} // namespace

BRACKWOOD_MODULE(MODULE)
{
    set_extra_fields_warning(&warn_in_python);
    // By address, since the manager tells models apart that way.
    bind_type(typeid(SectionModel),
              {.load = [](py::handle type) { return unowned(&load_model(type)); },
               .dump = [](const void* model) { return dump_model(*static_cast<const SectionModel*>(model)); }});
    module.conversion<Section>(load_section, dump_section);
    module.text_enum<FieldKind>({{FieldKind::Text, "text"},
                                 {FieldKind::Flag, "flag"},
                                 {FieldKind::Integer, "integer"},
                                 {FieldKind::TextList, "text list"},
                                 {FieldKind::OptionalUuid, "uuid"},
                                 {FieldKind::Table, "table"}});
    module.tuple(BRACKWOOD_FIELDS(FieldSpec, name, kind, default_value, choices, may_be_absent, nested));
    module.def("_validate(model, values)", &SectionModel::validate);
    module.def("_declare(model, fields)", &declare_model);
    module.run_source();

    for (const auto* model : std::initializer_list<const SectionModel*>{
             &GeneralSettings::model(), &AppearanceSettings::model(), &AccountSettings::model(),
             &PluginSettings::model(), &PageBarSettings::model(), &GameSettings::model()})
        adopt_launcher_model(module, *model);
}

} // namespace brackwood::python
