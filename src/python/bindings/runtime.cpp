/*
 * Binds the search for Java installations and the download of Mojang runtimes to Python. Arguments
 * from Python are first turned into C++ paths, links and options by the small loaders here, then
 * the core functions do the work, and their results go back through the tuples, records and dump
 * functions registered in the two module blocks. The registered constants also serve as defaults
 * in the signatures of the second block.
 */
#include "python/bindings/runtime.hpp"

#include "core_lib/runtime/java.hpp"
#include "core_lib/runtime/mojang.hpp"

namespace brackwood::python {
namespace {

// Splits the call in two: reading the Python argument, then the search itself, which works on C++
// strings alone.
JavaSearch find_java(py::handle extra_install_patterns)
{
    const auto patterns = load_patterns(extra_install_patterns);
    // Must come after the patterns are loaded, since no Python object may be touched while it is
    // in force. It ends on return, before the result is converted for Python.
    const Unlock unlock;
    return find_java_installations(patterns);
}

Json dump_installation(const JavaInstallation& java)
{
    // generic_string writes forward slashes on each platform, so on Windows C:\Java\bin becomes
    // C:/Java/bin.
    return {{"major", java.major},
            {"raw", java.raw},
            {"homeDir", java.home_dir.generic_string()},
            {"executable", java.executable.generic_string()}};
}

// Reads a link from a mapping with the keys source and destination, the same two that dump_link
// writes.
RuntimeLink load_link(py::handle value)
{
    // The mapping is loaded once, in the capture, and both lookups share it.
    const auto path = [fields = load_mapping(value)](const char* name) {
        // get yields None for a missing key, so a missing path and an explicit None end in the
        // same error, such as "Invalid source path: None".
        const auto field = fields.attr("get")(name);
        if (field.is_none())
            throw LauncherException(fmt::format("Invalid {} path: None", name));
        return load_path(field);
    };
    // Read ahead of the braces, where destination would come first. If both paths are missing, the
    // error therefore names source.
    const auto source = path("source");
    return {.destination = path("destination"), .source = source};
}

py::dict dump_link(const RuntimeLink& link)
{
    return py::dict(py::arg("destination") = dump_path(link.destination), py::arg("source") = dump_path(link.source));
}

// Accepts executables as plain paths or as file objects, in any mix, and reduces them to paths in
// the order given.
void post_process(const std::vector<fs::path>& dirs, const std::vector<std::variant<fs::path, FileObject>>& executables,
                  const std::vector<RuntimeLink>& symlinks, int max_workers)
{
    std::vector<fs::path> paths;
    for (const auto& executable : executables) {
        // get_if gives null when the entry holds a path, and the next line then takes that other
        // alternative.
        const auto* file = std::get_if<FileObject>(&executable);
        paths.push_back(file ? file->path() : std::get<fs::path>(executable));
    }
    post_process_runtime_dir(dirs, paths, symlinks, {.max_workers = max_workers});
}

/// A `redownload_callback` that cannot be called counts as none.
Members install_fields()
{
    // redownload_callback must stay last, because the code below changes the setter of whichever
    // field is at the back. The order need not match the signature of download_java_runtimes,
    // which puts this callback before the worker counts.
    auto fields = BRACKWOOD_FIELDS(RuntimeInstallOptions, no_hash_check, progress_callback, max_download_workers,
                                   max_check_workers, redownload_callback);
    // The capture copies the old setter before the assignment replaces it, so the new one calls
    // the original and not itself. With None or 5 as the value nothing is set, and the option
    // keeps its C++ default.
    fields.list.back().set = [set = fields.list.back().set](void* options, py::handle value) {
        if (PyCallable_Check(value.ptr()))
            set(options, value);
    };
    return fields;
}

} // namespace

std::vector<std::string> load_patterns(py::handle value)
{
    std::vector<std::string> patterns;
    // The default None and a tuple such as ("a", "b") both fail this test and give an empty
    // vector.
    if (py::isinstance<py::list>(value)) {
        for (const auto pattern : value)
            patterns.push_back(load_path(pattern).string());
    }
    return patterns;
}

BRACKWOOD_MODULE("core_lib.runtime.java")
{
    module.add_logger();
    module.tuple(BRACKWOOD_FIELDS(JavaVersion, major, raw));
    module.tuple(BRACKWOOD_FIELDS(JavaSearch, installations, errors));
    // Has a dump function and no load, so this binding covers the way from C++ to Python. The cast
    // relies on the type named in typeid.
    bind_type(typeid(JavaInstallation), {.dump = [](const void* java) {
                  return dump_document(dump_installation(*static_cast<const JavaInstallation*>(java)));
              }});

    module.def("get_java_version(java_executable_path)", &get_java_version);
    module.def("find_java_installations(extra_install_patterns=None)", &find_java);
}

BRACKWOOD_MODULE("core_lib.runtime.mojang")
{
    module.add_logger();
    module.constant("MOJANG_RUNTIME_MANIFEST", MOJANG_RUNTIME_MANIFEST);
    module.constant("RUNTIME_CHECK_MAX_WORKERS", RUNTIME_CHECK_MAX_WORKERS);
    module.constant("RUNTIME_DOWNLOAD_MAX_WORKERS", RUNTIME_DOWNLOAD_MAX_WORKERS);

    module.record("RuntimeCheckResult",
                  BRACKWOOD_FIELDS(RuntimeCheckResult, skip, is_executable, target_path, is_symlink, source_path),
                  {.frozen = false});
    // Lets post_process take a vector of links, and RuntimeFiles return its symlinks, without
    // converting them by hand.
    module.conversion<RuntimeLink>(load_link, dump_link);
    module.tuple(BRACKWOOD_FIELDS(RuntimeFiles, executables, files, dirs, symlinks));
    module.options(BRACKWOOD_FIELDS(RuntimeCheckOptions, max_workers, no_hash_check, use_raw));
    module.options(install_fields());

    module.def("get_current_platform_runtime_key()", [] { return get_current_platform_runtime_key(); });
    module.def("fetch_runtime_manifest(manifest_url=MOJANG_RUNTIME_MANIFEST, timeout=10)", &fetch_runtime_manifest);
    module.def("find_support_runtime_manifests_info(root_runtime_manifest, require_component)",
               &find_support_runtime_manifests_info);
    module.def("get_support_runtime_manifest(root_runtime_manifest, require_component, no_hash_check=False)",
               &get_support_runtime_manifest);
    module.def("collect_runtime_files(manifest, runtime_dir, max_workers=RUNTIME_CHECK_MAX_WORKERS, "
               "no_hash_check=False, use_raw=True)",
               &collect_runtime_files);
    module.def("post_process_runtime_dir(dirs, executables, symlinks, max_workers=6)", &post_process);
    module.def("download_java_runtimes(component, runtime_dir, no_hash_check=False, progress_callback=None, "
               "redownload_callback=None, max_download_workers=RUNTIME_DOWNLOAD_MAX_WORKERS, "
               "max_check_workers=RUNTIME_CHECK_MAX_WORKERS)",
               &download_java_runtimes);
}

} // namespace brackwood::python
