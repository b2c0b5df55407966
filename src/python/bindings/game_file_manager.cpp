/*
 * Binds the game file manager and its download requests to Python, and creates the manager in a
 * form whose methods plugins can replace. A request arrives as a job name with positional
 * arguments; `make_request` turns them into one of three job structs, and the request's fields
 * turn the struct back into a name and a tuple. The alternatives of `GameFileJob`, the entries of
 * `JOB_NAMES` and the branches of `make_request` must therefore keep the same order. A failed
 * installation is an empty optional in C++ but a pair in Python, and is translated in both
 * directions.
 */
#include "python/bindings/game_manager.hpp"
#include "python/bindings/request.hpp"

namespace brackwood::python {
namespace {

/// In the order of `GameFileJob`. Each is also the name of the operation that does the job.
constexpr std::array<std::string_view, 3> JOB_NAMES{"download_client", "download_libraries", "download_assets"};

// The number after each method counts its C++ parameters, not the Python ones. `download_client`
// has 1, the whole `ClientJob`, although Python passes up to three arguments.
class PatchableGameFileManager : public Patchable<GameFileManager> {
public:
    using Patchable::Patchable;

    BRACKWOOD_PATCHABLE(start_task, 1)
    BRACKWOOD_PATCHABLE(download_client, 1)
    BRACKWOOD_PATCHABLE(download_libraries, 1)
    BRACKWOOD_PATCHABLE(download_assets, 1)
    BRACKWOOD_PATCHABLE(get_manifest, 4)
    BRACKWOOD_PATCHABLE(redownload_files, 2)
    // The installation dialog names each argument.
    BRACKWOOD_PATCHABLE_BY_NAME(install_forge_like_version, 4)
};

/// In Python a failed installation is the pair (None, None), which a patch hands back.
class PluginGameFileManager final : public PatchableGameFileManager {
public:
    using PatchableGameFileManager::PatchableGameFileManager;

    std::optional<InstalledVersion> install_forge_like_version(const std::string& loader, const std::string& game,
                                                               const std::string& build,
                                                               const InstallCallbacks& callbacks) override
    {
        auto installed = PatchableGameFileManager::install_forge_like_version(loader, game, build, callbacks);
        // A result counts as an installation only if its manifest is a JSON object. The pair
        // (None, None) from a patch has none, so C++ callers see the same empty optional as for a
        // failure of the built-in method.
        return installed && installed->manifest.is_object() ? std::move(installed) : std::nullopt;
    }
};

// The opposite translation, for calls from Python: an empty optional becomes a default
// `InstalledVersion`, so that the caller can unpack two values even after a failure.
InstalledVersion install(GameFileManager& manager, const std::string& loader, const std::string& game,
                         const std::string& build, const InstallCallbacks& callbacks)
{
    return manager.install_forge_like_version(loader, game, build, callbacks).value_or(InstalledVersion());
}

Worker start_task(GameFileManager& manager, const std::shared_ptr<GameFileDownloadRequest>& request)
{
    // None arrives as a null pointer and is refused here, before the manager or a patch gets to
    // see it.
    if (!request)
        throw TypeError("expected GameFileDownloadRequest, not None");
    return manager.start_task(request);
}

/// A job's arguments are its fields, in order.
template <class Job>
GameFileJob load_job(py::handle arguments, std::size_t required)
{
    // The names come from the `module.options` registration of the job, so that must have run
    // before the first request is made. Its field order decides which positional argument goes
    // where.
    const auto& names = binding_of(typeid(Job)).options;
    const auto values = load_items(arguments);
    // For `AssetsJob`, `required` is 2 and there are five fields, so two to five arguments pass,
    // while one or six raise TypeError.
    if (values.size() < required || values.size() > names.size())
        throw TypeError(fmt::format("The job takes {} to {} arguments, not {}", required, names.size(), values.size()));
    // `zip` stops at the shorter input, so optional arguments that were left out are missing from
    // the dictionary rather than set to None.
    return from_python<Job>(py::dict(imported("builtins", "zip")(to_python(names), values)));
}

std::shared_ptr<GameFileDownloadRequest> make_request(const std::string& job_name, py::handle args)
{
    if (!is_one_of(job_name, JOB_NAMES)) {
        // The Python error is set by hand, and `error_already_set` then carries it through the C++
        // code to the caller.
        PyErr_SetObject(PyExc_NotImplementedError, dump_text(fmt::format("Job {} not implemented", job_name)).ptr());
        throw py::error_already_set();
    }
    // The last branch has no test of its own: the check above leaves only "download_assets" for
    // it. A name added to `JOB_NAMES` without a branch here would be loaded as an `AssetsJob`.
    return std::make_shared<GameFileDownloadRequest>(job_name == JOB_NAMES[0]   ? load_job<ClientJob>(args, 2)
                                                     : job_name == JOB_NAMES[1] ? load_job<LibrariesJob>(args, 3)
                                                                                : load_job<AssetsJob>(args, 2));
}

// The values come back in field order, the same order in which `load_job` assigns them.
py::tuple arguments_of(const GameFileDownloadRequest& request)
{
    return py::tuple(to_python(request.job).attr("values")());
}

// The methods are looked up on the manager when the table is built, so a replaced method appears
// in it. The table is a read-only view: a plugin changes a job by replacing the method, not the
// entry.
py::object job_table(py::handle manager)
{
    py::dict jobs;
    for (const auto name : JOB_NAMES)
        jobs[dump_text(name)] = manager.attr(dump_text(name));
    return imported("types", "MappingProxyType")(jobs);
}

} // namespace

std::unique_ptr<GameFileManager> make_game_file_manager(App& app, ManifestManager& manifests, JavaManager& java)
{
    return std::make_unique<PluginGameFileManager>(app, manifests, java);
}

void bind_game_file_manager(Module& module)
{
    using Manager = GameFileManager;
    using Request = GameFileDownloadRequest;

    module.constant("MAX_DOWNLOAD_ATTEMPTS", MAX_DOWNLOAD_ATTEMPTS);
    // This is the object of the other Python module, not a copy, so both names refer to the same
    // aliases.
    module.constant("LATEST_VERSION_ALIASES", imported("core_lib.game.version_info", "LATEST_VERSION_ALIASES"));
    module.options(BRACKWOOD_FIELDS(ClientJob, target_version, core_file_path, manifest));
    module.options(BRACKWOOD_FIELDS(LibrariesJob, target_version, libraries_dir, natives_dir, manifest));
    module.options(BRACKWOOD_FIELDS(AssetsJob, target_version, assets_dir, manifest, allow_missing, launcher_root));
    module.options(BRACKWOOD_FIELDS(InstallCallbacks, progress_callback, status_callback, error_callback));
    module.tuple(BRACKWOOD_FIELDS(InstalledVersion, vanilla, manifest));

    // `job_name` is not stored but found from the index of the variant's current alternative.
    bind_request<Request>(module, "GameFileDownloadRequest")
        .init("(self, job_name, args)", &make_request)
        .field("job_name", [](const Request& request) { return JOB_NAMES.at(request.job.index()); })
        .field("args", &arguments_of);

    bind_game_class<Manager>(module, "GameFileManager")
        .field("manifest_mgr", neighbour<Manager>(&GameManager::manifest))
        .field("java_mgr", neighbour<Manager>(&GameManager::java))
        .field("jobs", &job_table)
        .def("start_task(self, request)", &start_task)
        .def("download_client(self, target_version, core_file_path, manifest=None)", &Manager::download_client)
        .def("download_libraries(self, target_version, libraries_dir, natives_dir, manifest=None)",
             &Manager::download_libraries)
        .def("download_assets(self, target_version, assets_dir, manifest=None, allow_missing=True, launcher_root=None)",
             &Manager::download_assets)
        .def("get_manifest(self, target_version, manifest, failed_message, vanilla=False)", &Manager::get_manifest)
        .def("redownload_files(self, files, *, verify_hash=True)", &Manager::redownload_files)
        .def("install_forge_like_version(self, loader_name, minecraft_version, loader_version, *, "
             "progress_callback=None, status_callback=None, error_callback=None)",
             &install);
}

} // namespace brackwood::python
