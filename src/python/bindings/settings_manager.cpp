/*
 * Binds the settings manager to Python and lets its operations be patched from there. A call to
 * get or set converts its Python arguments, lets the manager work under Unlock, and passes the
 * resulting shared section to python_instance, which finds or makes the matching Python object.
 * Those objects are cached in the manager's Python wrapper, which is why get and set take self as
 * a handle and not as a C++ reference.
 */
#include "manager/settings/settings_manager.hpp"

#include "python/bridge/module.hpp"
#include "python/managers.hpp"
#include "python/services.hpp"

namespace brackwood::python {
namespace {

using SectionPointer = std::shared_ptr<const Section>;

// Lists the operations that can be patched. The number in an entry is the method's count of
// parameters: 3 for register_section, which takes section, model and replace. It has to change
// along with the method.
class PatchableSettingsManager final : public Patchable<SettingsManager> {
public:
    using Patchable::Patchable;

    // The Python name is given apart because register is a reserved word in C++ and cannot name a
    // method.
    BRACKWOOD_PATCHABLE_AS(register_section, "register", 3, , decltype(&Base::register_section))
    BRACKWOOD_PATCHABLE(load, 2)
    BRACKWOOD_PATCHABLE(load_defaults, 1)
    BRACKWOOD_PATCHABLE(save, 1)
    BRACKWOOD_PATCHABLE_AS(get, "get", 1, const, SectionPointer(const std::string&))
    BRACKWOOD_PATCHABLE_AS(set, "set", 2, , SectionPointer(const std::string&, const Json&))
    BRACKWOOD_PATCHABLE_CONST(choices, 2)
    BRACKWOOD_PATCHABLE_CONST(validate, 2)
    Operation model{*this, "model"}; ///< Exists only in Python.
};

// Returns the model so that register can end a class decorator: the decorated name is bound to
// whatever comes back, which must be the class itself.
const SectionModel& register_section(SettingsManager& settings, const std::string& section, const SectionModel& model,
                                     bool replace)
{
    settings.register_section(section, model, replace);
    // The plugin's own object, which outlives the call.
    return model; // NOLINT(bugprone-return-const-ref-from-parameter)
}

// Returns the manager, so that Python can chain another call onto load, as with load_defaults.
SettingsManager& load(SettingsManager& settings, const SettingsManager::OptionalPath& path, bool reject_unknown)
{
    settings.load(path, reject_unknown);
    return settings;
}

SettingsManager& load_defaults(SettingsManager& settings, bool prevent_save)
{
    settings.load_defaults(prevent_save);
    return settings;
}

/// A stored instance never changes, so it has one Python object, which the manager's wrapper keeps until the section
/// is replaced. The object holds the instance, so no other can take its address.
py::object python_instance(py::handle self, const std::string& section, const SectionPointer& instance)
{
    // Created on first use and kept in the wrapper's own dict, so the cache lives as long as that
    // wrapper.
    auto cache = instance_dict(self).attr("setdefault")("__sections__", py::dict());
    const auto address = py::int_(reinterpret_cast<std::uintptr_t>(instance.get()));
    // An entry is a tuple of address, object and capsule. The None test comes first, since a
    // section not cached yet gives None, which cannot be indexed. Two calls of get that yield the
    // same instance return the same Python object; a new instance has another address and falls
    // through.
    if (const auto kept = cache.attr("get")(section); !kept.is_none() && address.equal(kept[py::int_(0)]))
        return kept[py::int_(1)];
    // Converted before the cache is written, so a failure here leaves the previous entry in place.
    // The instance must not be null.
    auto object = to_python(*instance);
    // Overwrites the section's earlier entry, so there is at most one per section. Once the old
    // tuple is freed, its capsule deletes its shared pointer, which ends that claim on the old
    // instance.
    cache[py::str(section)] = py::make_tuple(address, object, py::capsule(new SectionPointer(instance), [](void* held) {
                                                 delete static_cast<SectionPointer*>(held);
                                             }));
    return object;
}

py::object get(py::handle self, const std::string& section, py::handle model)
{
    const auto& settings = from_python<const SettingsManager&>(self);
    // A null pointer stands for no model given and selects the plain get below.
    const auto* type = model.is_none() ? nullptr : &from_python<const SectionModel&>(model);
    // The lambda bounds the life of Unlock: it is over before python_instance handles Python
    // objects again.
    const auto instance = [&] {
        const Unlock unlock;
        return type ? settings.get_as(section, *type) : settings.get(section);
    }();
    return python_instance(self, section, instance);
}

// Takes either a section instance or plain JSON values. JSON goes straight to the manager, while
// an instance must first have the very model registered for the section, compared by address, so a
// different model with equal fields is refused.
SectionPointer store(SettingsManager& settings, const std::string& section, const std::variant<Section, Json>& value)
{
    const auto* instance = std::get_if<Section>(&value);
    if (!instance)
        return settings.set(section, std::get<Json>(value));
    // Its keys would be dropped as unknown, and the section reset without a word.
    if (const auto& model = settings.model_of(section); &model != instance->model)
        throw ValidationError(model.name(), {{.message = "Input should be an instance of " + model.name()}});
    // Passes on the values alone. What Python gets back is built from the pointer the manager
    // returns, not from the argument.
    return settings.set(section, instance->values);
}

py::object set(py::handle self, const std::string& section, py::handle value)
{
    auto& settings = from_python<SettingsManager&>(self);
    // The value is fully converted to C++ here, so store can run under Unlock. If store throws,
    // the cached object stays as it was.
    auto stored = from_python<std::variant<Section, Json>>(value);
    const auto instance = [&] {
        const Unlock unlock;
        return store(settings, section, stored);
    }();
    return python_instance(self, section, instance);
}

} // namespace

// The patchable class is local to this file, so other code obtains one here, through its base
// type.
std::shared_ptr<SettingsManager> make_settings_manager(const fs::path& path)
{
    return std::make_shared<PatchableSettingsManager>(path);
}

BRACKWOOD_MODULE("manager.settings")
{
    // The two underscored methods at the end go through the Python attributes registered_sections
    // and get, so they see what Python callers see.
    module.type<SettingsManager>("SettingsManager")
        .init("(self, path=None)", construct<SettingsManager, SettingsManager::OptionalPath>)
        .field("path", &SettingsManager::path)
        .property("registered_sections",
                  [](py::handle self) { return as_tuple(from_python<SettingsManager&>(self).registered_sections()); })
        .def("register(self, section, model, *, replace=False)", &register_section)
        .def("model(self, section)",
             [](py::handle self, py::handle section) {
                 // Makes a decorator: model("my_section") applied to a class calls
                 // register("my_section", cls), with replace left at False. register is looked up
                 // on the object itself, so a replacement set there is used.
                 return imported("functools", "partial")(self.attr("register"), section);
             })
        .def("load(self, path=None, *, reject_unknown=False)", &load)
        .def("load_defaults(self, prevent_save=False)", &load_defaults)
        .def("save(self, path=None)", &SettingsManager::save)
        .def("get(self, section, model=None)", &get)
        .def("set(self, section, value)", &set)
        .def("choices(self, section, field)",
             [](const SettingsManager& settings, const py::str& section, const py::str& field) {
                 return as_tuple(settings.choices(section, field));
             })
        .def("validate(self, data, *, reject_unknown=True)", &SettingsManager::validate)
        .def("register_plugin_apis(self, plugin_manager)", plugin_apis_of("settings_manager"))
        // The targets of two services.
        .def("_sections(self)", [](py::handle self) -> py::object { return self.attr("registered_sections"); })
        .def("_values(self, section)",
             [](py::handle self, py::handle section) { return self.attr("get")(section).attr("model_dump")(); });
}

} // namespace brackwood::python
