/*
 * Exposes the mod loader rules, the manifest merging functions and the Fabric and Quilt metadata
 * functions to Python as four modules. Signature strings use module constants as default values,
 * so in each module the constants are set before the functions that name them. The rules and
 * merging modules also depend on "core_lib.game.libraryx", which they import while being set up.
 */
#include "core_lib/game/mod/mod_core.hpp"
#include "core_lib/game/mod/quilt.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {
namespace {

// Produces one inner dict for each loader, of the form {"preferLibraryBy": ..., "maven": ...}. The
// C++ field prefer_library_by gets a camel-case key on the Python side, so renaming the field must
// not change the key.
py::dict loader_rules()
{
    py::dict all;
    for (const auto& [name, rules] : MOD_LOADER_RULES) {
        all[to_python(name)] =
            py::dict(py::arg("preferLibraryBy") = to_python(rules.prefer_library_by), py::arg("maven") = rules.maven);
    }
    return all;
}

/// The pointers come out as the plugin's own objects.
std::map<std::string, const Json*> useful_parts(const Json& manifest)
{
    // Runs before any single key is read, so an exception from it ends the call with no partial
    // result.
    const auto checked = find_useful_part_in_mod_version_manifest(manifest);
    std::map<std::string, const Json*> parts{{"libraries", &checked.libraries}, {"arguments", &checked.arguments}};
    // Every one of these keys gets an entry, whatever find_member returns for it. Together with
    // libraries and arguments the result has seven entries, and a manifest without
    // "minecraftArguments" still has that key in the result. The std::map orders them by key, so
    // arguments comes first and type last.
    for (const auto* key : {"id", "type", "inheritsFrom", "mainClass", "minecraftArguments"})
        parts.emplace(key, find_member(manifest, key));
    return parts;
}

} // namespace

BRACKWOOD_MODULE("core_lib.game.mod.rules")
{
    // Imported for its effect alone, since the result is dropped. It stands ahead of loader_rules
    // so that whatever the import sets up is in place when the rule values are converted.
    py::module_::import("core_lib.game.libraryx");
    module.constant("MOD_LOADER_RULES", loader_rules());
    module.constant("FORGE_LIKE_LOADERS", as_tuple(FORGE_LIKE_LOADERS));
}

BRACKWOOD_MODULE("core_lib.game.mod.mod_core")
{
    module.add_logger();
    // Reuses the object from libraryx instead of making a second one. The merge signatures below
    // name it as their default, so it has to exist before they are defined.
    module.constant("PREFER_MOD_LIBRARY", imported("core_lib.game.libraryx", "PREFER_MOD_LIBRARY"));
    module.constant("LOADER_LIBRARY_MARKERS", LOADER_LIBRARY_MARKERS);
    // Python passes maven_url and prefer_libraries_by as separate parameters, while the C++ side
    // groups them in MergeOptions. The field names here must match the parameter names in the
    // signatures of the two merge functions.
    module.options(BRACKWOOD_FIELDS(MergeOptions, maven_url, prefer_libraries_by));

    module.def("detect_loader_name(manifest)", &detect_loader_name);
    // Bound to the wrapper above, not to the C++ function of the same name, so Python also gets
    // the five single keys.
    module.def("find_useful_part_in_mod_version_manifest(mod_version_manifest)", &useful_parts);
    module.def("merge_necessary_dependencies(inherits_version_manifest, mod_version_manifest, maven_url=None, *, "
               "prefer_libraries_by=PREFER_MOD_LIBRARY)",
               &merge_necessary_dependencies);
    module.def("merge_arguments(inherits_arguments, mod_arguments)", &merge_arguments);
    module.def("merge_game_and_jvm_args(inherits_version_manifest, mod_version_manifest)", &merge_game_and_jvm_args);
    module.def("merge_manifest(inherits_version_manifest, mod_version_manifest, maven_url=None, *, "
               "prefer_libraries_by=PREFER_MOD_LIBRARY)",
               &merge_manifest);
}

BRACKWOOD_MODULE("core_lib.game.mod.fabric")
{
    using namespace fabric;
    module.add_logger();
    module.constant("FABRIC_META_VERSION_ENDPOINT_V2", FABRIC_META_VERSION_ENDPOINT_V2);
    module.constant("FABRIC_META_LOADER_VERSION_ENDPOINT_V2", FABRIC_META_LOADER_VERSION_ENDPOINT_V2);
    module.constant("FABRIC_META_LOADER_MANIFEST_ENDPOINT_V2", FABRIC_META_LOADER_MANIFEST_ENDPOINT_V2);
    module.constant("FABRIC_MAVEN_URL", FABRIC_MAVEN_URL);
    // VersionSupport reaches Python as a plain tuple, with supported first and stable second.
    // Callers unpack it by position, so the field order is part of the interface.
    module.tuple(BRACKWOOD_FIELDS(VersionSupport, supported, stable));

    module.def("get_full_version_string(version, loader_version, loader_name='fabric')", &get_full_version_string);
    module.def("fetch_fabric_versions(url=FABRIC_META_VERSION_ENDPOINT_V2, timeout=5)", &fetch_fabric_versions);
    module.def("is_version_supported_and_stable(target_version, url=FABRIC_META_VERSION_ENDPOINT_V2, timeout=5)",
               &is_version_supported_and_stable);
    module.def("get_version_support_loader_list(target_version, "
               "loader_version_url=FABRIC_META_LOADER_VERSION_ENDPOINT_V2, timeout=5, *, loader_name='fabric')",
               &get_version_support_loader_list);
    module.def("get_loader_manifest_from_loader_data(target_version, loader_data, "
               "loader_manifest_url=FABRIC_META_LOADER_MANIFEST_ENDPOINT_V2, timeout=5)",
               &get_loader_manifest_from_loader_data);
}

// Uses the same Python function names as the Fabric module. Each using directive is confined to
// its own module body, which lets the unqualified function names be resolved separately for the
// two loaders.
BRACKWOOD_MODULE("core_lib.game.mod.quilt")
{
    using namespace quilt;
    module.constant("QUILT_META_VERSION_ENDPOINT", QUILT_META_VERSION_ENDPOINT);
    module.constant("QUILT_META_GAME_VERSION_ENDPOINT", QUILT_META_GAME_VERSION_ENDPOINT);
    module.constant("QUILT_META_LOADER_VERSION_ENDPOINT", QUILT_META_LOADER_VERSION_ENDPOINT);
    module.constant("QUILT_META_LOADER_MANIFEST_ENDPOINT", QUILT_META_LOADER_MANIFEST_ENDPOINT);
    module.constant("QUILT_MAVEN_URL", QUILT_MAVEN_URL);

    module.def("get_full_version_string(version, loader_version, loader_name='quilt')", &get_full_version_string);
    module.def("fetch_quilt_versions(url=QUILT_META_VERSION_ENDPOINT, timeout=5)", &fetch_quilt_versions);
    module.def("is_version_supported_and_stable(target_version, url=QUILT_META_VERSION_ENDPOINT, timeout=5)",
               &is_version_supported_and_stable);
    module.def("get_version_support_loader_list(target_version, "
               "loader_version_url=QUILT_META_LOADER_VERSION_ENDPOINT, timeout=5)",
               &get_version_support_loader_list);
    module.def("get_loader_manifest_from_loader_data(target_version, loader_data, "
               "loader_manifest_url=QUILT_META_LOADER_MANIFEST_ENDPOINT, timeout=5)",
               &get_loader_manifest_from_loader_data);
}

} // namespace brackwood::python
