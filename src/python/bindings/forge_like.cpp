/*
 * Exposes the installation of Forge and NeoForge to Python as `core_lib.game.mod.forge_like`. The
 * bindings follow the stages of an installation: finding a build and its installer, the plan that
 * describes a prepared installation, and the steps that work on such a plan. C++ option structs
 * stand for the keyword arguments of the Python functions, so the fields listed for a struct and
 * the parameters in the matching signature text have to stay in step.
 */
#include "core_lib/game/mod/forge_like.hpp"

#include "core_lib/game/mod/install_libraries.hpp"
#include "core_lib/game/mod/install_processors.hpp"
#include "core_lib/game/mod/install_receipt.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {
namespace {

using namespace forge_like;

void bind_builds(Module& module)
{
    module.constant("FORGE_MAVEN_URL", FORGE_MAVEN_URL);
    module.constant("FORGE_METADATA_URL", FORGE_METADATA_URL);
    module.constant("FORGE_INSTALLER_URL", FORGE_INSTALLER_URL);
    module.constant("NEOFORGE_MAVEN_URL", NEOFORGE_MAVEN_URL);
    module.constant("NEOFORGE_MAVEN_RELEASE_URL", NEOFORGE_MAVEN_RELEASE_URL);
    module.constant("NEOFORGE_METADATA_URL", NEOFORGE_METADATA_URL);
    module.constant("NEOFORGE_INSTALLER_URL", NEOFORGE_INSTALLER_URL);
    // These four fields are the parameters of `get_version_support_loader_list` that follow
    // `target_version`. A renamed field needs the same change in that signature.
    module.options(BRACKWOOD_FIELDS(BuildListOptions, forge_metadata_url, loader_name, version_splitter, timeout));

    module.def("split_forge_like_version(version, loader_name='forge')", &split_forge_like_version);
    module.def("fetch_forge_versions(forge_metadata_url=FORGE_METADATA_URL, timeout=5)", &fetch_forge_versions);
    // The defaults name `FORGE_METADATA_URL` and `split_forge_like_version`, which are both put
    // into the module above. Keep them ahead of this line, so that the names exist when the
    // signature is read.
    module.def("get_version_support_loader_list(target_version, forge_metadata_url=FORGE_METADATA_URL, "
               "loader_name='forge', version_splitter=split_forge_like_version, timeout=5)",
               &get_version_support_loader_list);
    module.def("get_installer_coordinate(loader_name, version)", &get_installer_coordinate);
    module.def("get_installer_url(loader_name, version)", &get_installer_url);
}

void bind_plan(Module& module)
{
    // With `__fspath__`, Python's `open`, `os.fspath` and `pathlib` take the workspace directly as
    // a path.
    module.type<TemporaryFolder>("Workspace").def("__fspath__(self)", [](const TemporaryFolder& folder) {
        return folder.path().string();
    });
    // The plan is not frozen, so Python may assign its fields. The three properties are methods of
    // the plan and not stored fields, so they are not among the values a plan is made from.
    module
        .record("LoaderInstallPlan",
                BRACKWOOD_FIELDS(LoaderInstallPlan, loader_name, loader_version, minecraft_version, install_profile,
                                 version_manifest, workspace),
                {.frozen = false})
        .property("version_id", &LoaderInstallPlan::version_id)
        .property("installer_path", &LoaderInstallPlan::installer_path)
        .property("extracted_dir", &LoaderInstallPlan::extracted_dir);
    // Python gets the metadata as a tuple in exactly this order, so reordering the fields would
    // break code that unpacks it.
    module.tuple(BRACKWOOD_FIELDS(InstallerMetadata, install_profile, version_manifest, minecraft_version));
}

void bind_installer(Module& module)
{
    module.options(BRACKWOOD_FIELDS(PrepareOptions, minecraft_version, progress_callback));
    // The first three fields are keyword arguments without a default in `run_processors`, so
    // Python must name them; only `progress_callback` may be left out.
    module.options(BRACKWOOD_FIELDS(ProcessorOptions, java_path, minecraft_jar, minecraft_root, progress_callback));

    module.def("parse_installer_metadata(extracted_dir)", &parse_installer_metadata);
    module.def("add_missing_url_flag_to_generated_after_install_libraries(manifest)",
               &add_missing_url_flag_to_generated_after_install_libraries);
    module.def("prepare_installer(loader_name, loader_version, work_dir, *, minecraft_version=None, "
               "progress_callback=None)",
               &prepare_installer);
    module.def("copy_embedded_artifacts(plan, libraries_dir)", &copy_embedded_artifacts);
    module.def("collect_install_dependencies(plan, libraries_dir)", &collect_install_dependencies);
    module.def("build_processor_variables(plan, libraries_dir, minecraft_jar, minecraft_root)",
               &build_processor_variables);
    module.def("resolve_processor_value(value, variables, libraries_dir)", &resolve_processor_value);
    module.def("run_processors(plan, libraries_dir, *, java_path, minecraft_jar, minecraft_root, "
               "progress_callback=None)",
               &run_processors);
    module.def("check_forge_dependencies(manifest, libraries_dir)", &check_forge_dependencies);
}

} // namespace

BRACKWOOD_MODULE("core_lib.game.mod.forge_like")
{
    module.add_logger();
    bind_builds(module);
    bind_plan(module);
    bind_installer(module);
}

} // namespace brackwood::python
