/*
 * Lets Python plugins replace methods of the manifest manager, and binds that manager with its
 * record types. The factory builds the patchable subclass but returns it as a plain
 * ManifestManager, so callers and the binding deal only with the base class. A method that plugins
 * may patch therefore appears twice, in the list of the subclass and among the definitions of the
 * binding.
 */
#include "python/bindings/game_manager.hpp"

namespace brackwood::python {
namespace {

class PatchableManifestManager final : public Patchable<ManifestManager> {
public:
    using Patchable::Patchable;

    // The number after each name is the count of arguments besides self in the Python signature
    // bound below. For example, resolve_manifest has 3, for version_id, visited and the
    // keyword-only allow_rebuild. A change to a signature has to be made in both places.
    BRACKWOOD_PATCHABLE_CONST(get_specific_version_manifest_path, 1)
    BRACKWOOD_PATCHABLE_CONST(switch_between_specific_path, 1)
    BRACKWOOD_PATCHABLE(get_cached_version_manifest, 2)
    BRACKWOOD_PATCHABLE(get_cached_custom_version_manifest, 3)
    BRACKWOOD_PATCHABLE(backup_version_manifest, 2)
    BRACKWOOD_PATCHABLE(rebuild_missing_version_manifest, 1)
    BRACKWOOD_PATCHABLE(resolve_version_alias, 1)
    BRACKWOOD_PATCHABLE(resolve_manifest, 3)
    BRACKWOOD_PATCHABLE(list_available_profile_versions, 0)
    BRACKWOOD_PATCHABLE(list_cached_profile_versions, 0)
    BRACKWOOD_PATCHABLE(create_download_progress_callback, 1)
};

} // namespace

std::unique_ptr<ManifestManager> make_manifest_manager(App& app)
{
    return std::make_unique<PatchableManifestManager>(app);
}

void bind_manifest_manager(Module& module)
{
    using Manager = ManifestManager;

    // Five fields are listed and four are required, so inherits_from, the last one, is the field
    // that may be left out.
    module.record("AvailableVersion",
                  BRACKWOOD_FIELDS(AvailableVersion, id, display_name, version_type, source, inherits_from),
                  {.required = 4});
    // The result is kept because the same type is also hung on ManifestManager as a constant
    // below, which makes it reachable from the module and from the class.
    const auto resolved = module.record(
        "ResolvedVersionManifest", BRACKWOOD_FIELDS(ResolvedVersionManifest, manifest, version_id, client_version_id));
    module.tuple(BRACKWOOD_FIELDS(DownloadTask, callback, task_id));

    // The use_expired_manifest flag is read with load(), so a pair of lambdas stands between it
    // and Python and trades in plain bool values.
    bind_game_class<Manager>(module, "ManifestManager")
        .constant("ResolvedVersionManifest", resolved.type())
        .field(
            "use_expired_manifest", [](const Manager& manager) { return manager.use_expired_manifest.load(); },
            [](Manager& manager, bool value) { manager.use_expired_manifest = value; })
        .property("version_manifest_path", &Manager::version_manifest_path)
        .def("get_specific_version_manifest_path(self, target_version)", &Manager::get_specific_version_manifest_path)
        .def("switch_between_specific_path(self, specified_ver=None)", &Manager::switch_between_specific_path)
        .def("get_cached_version_manifest(self, specified_ver=None, max_age=3600)",
             &Manager::get_cached_version_manifest)
        .def("get_cached_custom_version_manifest(self, specified_ver, fetch_manifest_handler, max_age=1260000)",
             &Manager::get_cached_custom_version_manifest)
        .def("backup_version_manifest(self, version_id, payload=None)", &Manager::backup_version_manifest)
        .def("rebuild_missing_version_manifest(self, version_id)", &Manager::rebuild_missing_version_manifest)
        .def("resolve_version_alias(self, version_id)", &Manager::resolve_version_alias)
        .def("resolve_manifest(self, version_id, visited=None, *, allow_rebuild=False)", &Manager::resolve_manifest)
        .def("list_available_profile_versions(self)", &Manager::list_available_profile_versions)
        .def("list_cached_profile_versions(self)", &Manager::list_cached_profile_versions)
        .def("create_download_progress_callback(self, progress_title)", &Manager::create_download_progress_callback);
}

} // namespace brackwood::python
