/*
 * Exposes the plugin manager, its plugins and its hooks to Python, and pairs the manager with a
 * PythonHost. Named APIs and hooks are kept in the host's ApiRegistry, which the Python methods
 * reach through registry_of, while loading, enabling and shutting down go to the C++ manager under
 * a GUI thread check. Plugin metadata travels as a PluginManifest, with version ranges and module
 * specs converted to and from their Python library types. The module's Python source runs last,
 * once the bound classes exist.
 */
#include "manager/plugins/plugin_manager.hpp"

#include "manager/plugins/manifest.hpp"

#include "manager/widget/widget_manager.hpp"
#include "pages/gui_app.hpp"
#include "python/bridge/module.hpp"
#include "python/managers.hpp"
#include "python/python_host.hpp"

namespace brackwood::python {
namespace {

// The manager type that make_plugin_manager creates. The macro lines cover operations that also
// exist in C++, each with its argument count, so set_plugin_enabled has 2 for plugin and enabled.
class PatchablePluginManager final : public Patchable<PluginManager> {
public:
    using Patchable::Patchable;

    BRACKWOOD_PATCHABLE(load_plugins, 0)
    BRACKWOOD_PATCHABLE(load_plugins_from_path, 1)
    BRACKWOOD_PATCHABLE(set_plugin_enabled, 2)
    BRACKWOOD_PATCHABLE(enable_plugin, 1)
    BRACKWOOD_PATCHABLE(disable_plugin, 1)
    BRACKWOOD_PATCHABLE(shutdown_plugins, 0)

    // These exist only in Python, where the launcher looks them up as attributes.
    Operation register_api{*this, "register_api"};
    Operation override_api{*this, "override_api"};
    Operation list_apis{*this, "list_apis"};
    Operation get_api{*this, "get_api"};
    Operation get_instance{*this, "get_instance"};
};

// The static_cast is unchecked and holds because make_plugin_manager gives each manager a
// PythonHost. A manager built with another kind of host must not reach this function. The registry
// is returned by reference and belongs to the host, so it must not be kept longer than the
// manager.
ApiRegistry& registry_of(py::handle manager)
{
    return static_cast<PythonHost&>(from_python<PluginManager&>(manager).host()).registry();
}

// Takes enabled as a raw handle so that its type can be checked before conversion. A value such as
// 1 is refused with a TypeError instead of counting as true, and this happens before the thread
// check and before any state changes.
bool set_plugin_enabled(PluginManager& manager, const PluginPointer& plugin, py::handle enabled)
{
    if (!py::isinstance<py::bool_>(enabled))
        throw TypeError("Plugin enabled state must be a bool.");
    check_plugin_gui_thread();
    const Unlock unlock;
    // After the type check the value is one of Python's two bool objects, so comparing its pointer
    // with Py_True reads it without calling the interpreter while Unlock is in effect.
    return manager.set_plugin_enabled(plugin, enabled.ptr() == Py_True);
}

void register_plugin_cleanup(Plugin& plugin, py::handle callback)
{
    // Checked at registration, so a wrong value fails in the plugin's own call and not later, when
    // the cleanups run.
    if (PyCallable_Check(callback.ptr()) == 0)
        throw TypeError("Plugin cleanup callback must be callable.");
    // The handle is only borrowed for this call, whereas the cleanup runs later, so Shared is
    // captured to hold the function. Its return value is dropped.
    plugin.add_cleanup([function = Shared(callback)] { call_plugin([&] { function.get()(); }); });
}

// Always returns three values: whether the check gave a result, whether the range contains
// PLUGIN_API_VERSION, and the range. No result gives (False, False, None), while a range that
// leaves the current version out gives (True, False, range), so callers can tell the two cases
// apart.
py::tuple check_api_version(const std::string& required_api_version)
{
    const auto check = check_version_range(required_api_version, PLUGIN_API_VERSION);
    if (!check)
        return py::make_tuple(false, false, py::none());
    return py::make_tuple(true, check->contains, to_python(check->range));
}

// Splits a Python specifier set into operator and version pairs. For ">=1.0,<2.0" the result holds
// the clauses ">=" with "1.0" and "<" with "2.0", in whatever order the set yields them. An empty
// set gives no clauses.
SpecifierSet load_specifiers(py::handle set)
{
    SpecifierSet result;
    for (const auto clause : load_items(set))
        result.clauses.push_back({load_text(clause.attr("operator")), load_text(clause.attr("version"))});
    return result;
}

// Keeps only the name and origin of the Python spec. Converting back builds a new spec from these
// two, so a loader or other attribute set on the original object does not survive the round trip.
ModuleSpec load_module_spec(py::handle spec)
{
    return {load_text(spec.attr("name")), load_path(spec.attr("origin"))};
}

py::object dump_module_spec(const ModuleSpec& spec)
{
    return imported("importlib.util", "spec_from_file_location")(spec.name, to_python(spec.origin));
}

// target returns null when the entry is empty or holds something other than a PythonEntry. Either
// case gives an empty Shared instead of an error.
Shared entry_function(const Plugin& plugin)
{
    const auto* entry = plugin.entry().target<PythonEntry>();
    return entry ? entry->function : Shared();
}

// Makes a getter from a pointer to a manifest member. Plugin inherits these members, so
// &Plugin::name already has a PluginManifest member pointer type and can be applied to a plugin.
// The getter returns a copy, so Python cannot change the manifest through it.
template <class Value>
auto from_manifest(Value PluginManifest::*field)
{
    return [field](const Plugin& plugin) { return plugin.*field; };
}

void bind_plugin(Module& module)
{
    // Both conversions are registered before the Plugin class, whose constructor and fields carry
    // these types.
    module.conversion<SpecifierSet>(load_specifiers, [](const SpecifierSet& set) {
        return imported("packaging.specifiers", "SpecifierSet")(set.text());
    });
    module.conversion<ModuleSpec>(load_module_spec, dump_module_spec);
    module.constant("OPERATORS", as_dict(OPERATORS));
    module.def("describe_specifier(spec)", &describe_specifier);

    // The parameter names accepted by Plugin's constructor. Only plugin_id differs from its C++
    // member, id, and so needs named_field; the others share one name and must stay in step with
    // the init signature below.
    module.options(Fields<PluginManifest>({
        named_field<PluginManifest>("plugin_id", &PluginManifest::id),
        BRACKWOOD_RESCAN(BRACKWOOD_MEMBERS(PluginManifest, name, group, version, api_version_range, entrypoint, path,
                                           icon_path, module_spec, description)),
    }));
    module.type<Plugin>("Plugin")
        .init("(self, plugin_id, name, group, version, api_version_range, entrypoint, path, icon_path=None, "
              "module_spec=None, description='')",
              construct<Plugin, PluginManifest>)
        .field("id", from_manifest(&Plugin::id))
        .field("name", from_manifest(&Plugin::name))
        .field("group", from_manifest(&Plugin::group))
        .field("version", from_manifest(&Plugin::version))
        .field("description", from_manifest(&Plugin::description))
        .field("enabled", &Plugin::enabled)
        .field("api_version_range", from_manifest(&Plugin::api_version_range))
        .field("entrypoint", from_manifest(&Plugin::entrypoint))
        .field("entry", &entry_function)
        .field("path", from_manifest(&Plugin::path))
        .field("icon_path", from_manifest(&Plugin::icon_path))
        .field("module_spec", from_manifest(&Plugin::module_spec))
        .field("_changing_state", &Plugin::is_changing_state)
        .field("_cleanup_callbacks", &Plugin::cleanups)
        .property("is_changing_state", &Plugin::is_changing_state)
        .def("get_support_api_range_string(self)", &Plugin::get_support_api_range_string)
        .def("get_entrypoint_name(self)", &Plugin::get_entrypoint_name);
}

void bind_hook(Module& module)
{
    module.type<PluginHook>("PluginHook")
        .init("(self, name, target)", construct<PluginHook, std::string, py::handle>)
        .field("name", &PluginHook::name)
        .field("_target", &PluginHook::target)
        .field("_original_target", &PluginHook::original_target)
        .field("_overrides", &PluginHook::overrides)
        .def("__call__(self, /, *args, **kwargs)",
             [](const PluginHook& hook, const py::tuple& args, const py::dict& kwargs) {
                 // The target is looked up at each call, so code that holds the hook object
                 // reaches a new override without fetching the hook again.
                 return hook.target()(*args, **kwargs);
             })
        .def("set_target(self, target)",
             [](py::handle self, py::handle target) {
                 // Returns a ready-made undo: after undo = hook.set_target(f), calling undo() runs
                 // hook.restore with the token of that one override. Both the Python object and
                 // the C++ hook are needed, hence the handle for self. The partial holds the bound
                 // restore method, which keeps the hook alive as long as the undo exists.
                 return imported("functools", "partial")(self.attr("restore"),
                                                         from_python<PluginHook&>(self).add_override(target));
             })
        .def("restore(self, token=None)", &PluginHook::restore);
}

// Binds the manager in two groups: operations on the C++ manager, and API operations that take
// self as a handle for registry_of. Names with a leading underscore expose inner steps such as
// reading a config or creating a hook.
void bind_manager(Module& module)
{
    module.type<PluginManager>("PluginManager")
        .field("app", &PluginManager::app)
        .field("widget_manager", [](const PluginManager& manager) { return &manager.app().widget_manager(); })
        .field("plugins", &PluginManager::plugins)
        .field("signals", &PluginManager::signals)
        .def("load_plugins(self)", on_gui_thread(&PluginManager::load_plugins))
        .def("load_plugins_from_path(self, plugins_dir)", on_gui_thread(&PluginManager::load_plugins_from_path))
        .def("set_plugin_enabled(self, plugin, enabled)", &set_plugin_enabled)
        .def("enable_plugin(self, plugin)", on_gui_thread(&PluginManager::enable_plugin))
        .def("disable_plugin(self, plugin)", on_gui_thread(&PluginManager::disable_plugin))
        .def("shutdown_plugins(self)", on_gui_thread(&PluginManager::shutdown_plugins))
        .def("register_api(self, name, callback, overridable=True)",
             [](py::handle self, py::handle name, py::handle callback, bool overridable) {
                 registry_of(self).register_api(name, callback, overridable);
             })
        .def("override_api(self, name, callback)",
             [](py::handle self, py::handle name, py::handle callback) {
                 return registry_of(self).override_api(name, callback);
             })
        .def("list_apis(self)", [](py::handle self) { return registry_of(self).list_apis(); })
        .def("get_api(self, name)", [](py::handle self, py::handle name) { return registry_of(self).get_api(name); })
        .def("_show_error(self, message, error=None)", &PluginManager::show_error)
        .def_static("_register_plugin_cleanup(plugin, callback)", &register_plugin_cleanup)
        .field("_apis", [](py::handle self) { return registry_of(self).apis(); })
        .field("_hooks", [](py::handle self) { return registry_of(self).hooks(); })
        .field("_updating_plugin_state", &PluginManager::is_updating_plugin_state)
        .def("_create_hook(self, name, callback)",
             [](py::handle self, py::handle name, py::handle callback) {
                 registry_of(self).create_hook(name, callback);
             })
        .def("_load_plugin_config(self, plugin_dir)", on_gui_thread(&PluginManager::load_plugin_config))
        .def("_init_plugin_entry(self, plugin)", on_gui_thread(&PluginManager::init_plugin_entry))
        .def("_cleanup_plugin(self, plugin)", on_gui_thread(&PluginManager::cleanup_plugin))
        .def("_create_plugin_context(self, plugin)",
             [](py::handle self, const PluginPointer& plugin) {
                 const auto data_dir = from_python<PluginManager&>(self).create_data_dir(*plugin);
                 // The data directory is obtained first because the context needs its path. The
                 // context itself is made by a Python function that is looked up at each call, so
                 // it does not have to exist when this method is bound.
                 return imported("manager.plugins", "_create_plugin_context")(self, to_python(plugin),
                                                                              to_python(data_dir));
             })
        .def_static("_check_plugin_version(plugin_version)",
                    [](py::handle version) {
                        // The type test comes first, so load_text sees only strings and a version
                        // such as None gives False instead of an exception.
                        return py::isinstance<py::str>(version) && is_plugin_version(load_text(version));
                    })
        .def_static("_check_plugin_support_api_version(required_api_version)", &check_api_version)
        .def("_check_and_return_plugin_endpoint_spec(self, endpoint, plugin_dir)",
             [](const PluginManager& manager, const std::string& endpoint, const fs::path& plugin_dir) {
                 return check_plugin_endpoint(endpoint, plugin_dir, manager.host());
             });
    // The dotted name places this type inside PluginManager, so the outer class is bound before
    // it.
    module.type<PluginSignals>("PluginManager.Signals")
        .signal("load_plugins", &PluginSignals::load_plugins)
        .signal("reload_plugins", &PluginSignals::reload_plugins)
        .signal("plugins_loaded", &PluginSignals::plugins_loaded)
        .signal("plugin_state_changed", &PluginSignals::plugin_state_changed);
}

} // namespace

// The one place here where the manager and its host are joined. registry_of relies on this pairing
// when it casts the host to PythonHost.
std::shared_ptr<PluginManager> make_plugin_manager(GuiApp& app)
{
    return std::make_shared<PatchablePluginManager>(app, std::make_unique<PythonHost>(app));
}

BRACKWOOD_MODULE("manager.plugins")
{
    module.constant("PLUGIN_API_VERSION", PLUGIN_API_VERSION);
    bind_plugin(module);
    bind_hook(module);
    bind_manager(module);
    // Runs after the constants and classes have been added, so the Python source can refer to
    // them. Moving it up would make those names unavailable while the source executes.
    module.run_source();
}

} // namespace brackwood::python
