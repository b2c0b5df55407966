/*
 * Binds the Java runtime manager and its records to Python, and creates the manager in a form
 * whose methods plugins can replace. Most methods are bound directly, with option structs standing
 * for their keyword arguments. The runtime searches and the lookup of an executable go through
 * small functions instead, which read their Python arguments first and only then let go of the
 * interpreter for the actual work.
 */
#include "python/bindings/game_manager.hpp"
#include "python/bindings/runtime.hpp"

namespace brackwood::python {
namespace {

// The number counts C++ parameters, and an option struct counts as one: `resolve_runtime` has 1
// for its three Python keywords.
class PatchableJavaManager final : public Patchable<JavaManager> {
public:
    using Patchable::Patchable;

    BRACKWOOD_PATCHABLE(list_runtimes, 1)
    BRACKWOOD_PATCHABLE_CONST(check_runtimes, 1)
    BRACKWOOD_PATCHABLE(get_or_cache_jvm_settings, 0)
    BRACKWOOD_PATCHABLE(save_runtimes, 0)
    BRACKWOOD_PATCHABLE_CONST(inspect_runtime, 2)
    BRACKWOOD_PATCHABLE(discover_runtimes, 1)
    BRACKWOOD_PATCHABLE(refresh_runtimes, 1)
    BRACKWOOD_PATCHABLE(register_runtime, 1)
    BRACKWOOD_PATCHABLE(unregister_runtime, 1)
    BRACKWOOD_PATCHABLE(resolve_runtime, 1)
    BRACKWOOD_PATCHABLE(get_support_runtime_jvm_executable, 2)
    BRACKWOOD_PATCHABLE(list_installable_runtimes, 0)
    BRACKWOOD_PATCHABLE(list_installable_components, 0)
    BRACKWOOD_PATCHABLE(install_runtime, 2)
    BRACKWOOD_PATCHABLE(ensure_runtime, 3)
};

// Serves both `discover_runtimes` and `refresh_runtimes`; the member to call is a template
// argument, so each gets a plain function that can be bound.
template <auto Search>
RuntimeSearch search(JavaManager& manager, py::handle extra_install_patterns)
{
    // The patterns must be read before `Unlock`, because Python objects may not be touched without
    // the interpreter lock. The result is a C++ value, so it can be returned and is converted only
    // after the lock is held again.
    const auto patterns = load_patterns(extra_install_patterns);
    const Unlock unlock;
    return (manager.*Search)(patterns);
}

std::optional<std::string> executable_for(JavaManager& manager, py::handle major_version, bool no_error)
{
    // Python's own `int` does the conversion, so "17" gives 17 and 17.9 gives 17 as well, while
    // None raises TypeError. It needs the interpreter and so comes before `Unlock`.
    const int major = from_python<int>(imported("builtins", "int")(major_version));
    const Unlock unlock;
    return manager.get_support_runtime_jvm_executable(major, no_error);
}

// Assigning `runtimes` replaces the whole list within one edit of the registry; entries that are
// missing from the new list are gone, not merged.
void replace_runtimes(JavaManager& manager, const JavaRegistry::Runtimes& replacement)
{
    manager.registry().edit([&](JavaRegistry::Runtimes& runtimes) { runtimes = replacement; });
}

} // namespace

std::unique_ptr<JavaManager> make_java_manager(App& app)
{
    return std::make_unique<PatchableJavaManager>(app);
}

void bind_java_manager(Module& module)
{
    using Manager = JavaManager;

    // The first six fields, `id` to `source`, must be given; `component` and `valid` may be left
    // out. Since `required` counts from the front, a new optional field belongs after them.
    module
        .record("JavaRuntime",
                BRACKWOOD_FIELDS(JavaRuntime, id, major_version, raw_version, executable, home_dir, source, component,
                                 valid),
                {.required = 6})
        .def("to_dict(self)", &JavaRuntime::to_dict);
    module.record("InstallableJavaRuntime",
                  BRACKWOOD_FIELDS(InstallableJavaRuntime, component, major_version, raw_version, released),
                  {.required = 3});
    module.tuple(BRACKWOOD_FIELDS(RuntimeSearch, runtimes, errors));
    // These are the keyword arguments of `inspect_runtime` after `executable`.
    module.options(BRACKWOOD_FIELDS(RuntimeOrigin, source, component, runtime_id));
    module.options(BRACKWOOD_FIELDS(RuntimeQuery, manifest, major_version, preferred_runtime_id));
    // Shared by `install_runtime` and `ensure_runtime`, so a callback added here has to appear in
    // both signatures.
    module.options(BRACKWOOD_FIELDS(RuntimeCallbacks, progress_callback, redownload_callback));

    // `runtimes` is the one field here with a setter; the two properties after it are calculated
    // by the manager's methods.
    bind_game_class<Manager>(module, "JavaManager")
        .field(
            "runtimes", [](Manager& manager) { return manager.registry().list(); }, &replace_runtimes)
        .property("jvm_settings_path", &Manager::jvm_settings_path)
        .property("launcher_runtime_dir", &Manager::launcher_runtime_dir)
        .def("list_runtimes(self, *, refresh=False)", &Manager::list_runtimes)
        .def("check_runtimes(self, runtimes)", &Manager::check_runtimes)
        .def("get_or_cache_jvm_settings(self)", &Manager::get_or_cache_jvm_settings)
        .def("save_runtimes(self)", &Manager::save_runtimes)
        .def("inspect_runtime(self, executable, *, source='custom', component=None, runtime_id=None)",
             &Manager::inspect_runtime)
        .def("discover_runtimes(self, extra_install_patterns=None)", &search<&Manager::discover_runtimes>)
        .def("refresh_runtimes(self, extra_install_patterns=None)", &search<&Manager::refresh_runtimes>)
        .def("register_runtime(self, executable)", &Manager::register_runtime)
        .def("unregister_runtime(self, runtime_id)", &Manager::unregister_runtime)
        .def("resolve_runtime(self, *, manifest=None, major_version=None, preferred_runtime_id=None)",
             &Manager::resolve_runtime)
        .def("get_support_runtime_jvm_executable(self, major_version, no_error=False)", &executable_for)
        .def("list_installable_runtimes(self)", &Manager::list_installable_runtimes)
        .def("list_installable_components(self)", &Manager::list_installable_components)
        .def("install_runtime(self, component, *, progress_callback=None, redownload_callback=None)",
             &Manager::install_runtime)
        .def("ensure_runtime(self, manifest, *, auto_install=False, progress_callback=None, redownload_callback=None)",
             &Manager::ensure_runtime);
}

} // namespace brackwood::python
