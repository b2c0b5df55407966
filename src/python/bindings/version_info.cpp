/*
 * Gives Python the functions and constants that read version manifests, pick versions, save
 * manifests and fetch or check the core file. Most functions are bound as they are; small lambdas
 * stand where Python accepts or returns something looser than the native signature. Option structs
 * are declared before the functions that take them, so that their fields can appear as separate
 * Python parameters. The constants come first because a signature's default may name one of them.
 */
#include "core_lib/game/version_info.hpp"

#include "python/bridge/module.hpp"

namespace brackwood::python {

namespace {

void define_constants(Module& module)
{
    module.constant("MOJANG_VERSION_MANIFEST_V2", MOJANG_VERSION_MANIFEST_V2);
    module.constant("MOJANG_VERSION_MANIFEST", MOJANG_VERSION_MANIFEST);
    module.constant("MOJANG_LIBRARIES_ENDPOINT", MOJANG_LIBRARIES_ENDPOINT);
    module.constant("NATIVE_OS_KEY_MAP", NATIVE_OS_KEY_MAP);
    module.constant("NATIVE_OS_RULE_MAP", NATIVE_OS_RULE_MAP);
    module.constant("NATIVE_ARCH_KEY_MAP", NATIVE_ARCH_KEY_MAP);
    module.constant("NATIVE_OLD_TO_NEW_ARCH", NATIVE_OLD_TO_NEW_ARCH);
    module.constant("NATIVE_NEW_TO_OLD_ARCH", NATIVE_NEW_TO_OLD_ARCH);
    module.constant("RUNTIME_PLATFORM_MAP", RUNTIME_PLATFORM_MAP);
    module.constant("RUNTIME_ARCH_EMPTY", RUNTIME_ARCH_EMPTY);
    module.constant("RUNTIME_ARCH_MAP", RUNTIME_ARCH_MAP);

    // Each alias becomes an object with a single key, so an id "a" shown as "B" gives {"a":
    // {"displayName": "B"}}.
    Json aliases;
    for (const auto& [id, display_name] : LATEST_VERSION_ALIASES)
        aliases[id] = {{"displayName", display_name}};
    module.constant("LATEST_VERSION_ALIASES", aliases);
}

void define_version_list(Module& module)
{
    // The field names match the trailing parameters of get_all_versions, where a plugin passes
    // them one by one instead of as a struct. A field renamed here must be renamed in that
    // signature too.
    module.options(BRACKWOOD_FIELDS(VersionFilter, is_snapshot, include_all_type, specified_type));
    module.tuple(BRACKWOOD_FIELDS(RemoteFile, url, sha1));

    // The default is evaluated in the Python module, so MOJANG_VERSION_MANIFEST_V2 must already be
    // defined there.
    module.def("get_version_manifest(manifest_url=MOJANG_VERSION_MANIFEST_V2, timeout=10)", &get_version_manifest);
    module.def("get_latest_version(version_manifest, is_snapshot=False)", &get_latest_version);
    module.def("get_all_versions(version_manifest, is_snapshot=False, include_all_type=False, specified_type=None)",
               &get_all_versions);
    module.def("get_available_version_types(version_manifest)", &get_available_version_types);
    module.def("get_specific_version_manifest_url(version_manifest, version_id)", &get_specific_version_manifest_url);
    module.def("get_specific_version_manifest_url_and_hash(version_manifest, version_id)",
               &get_specific_version_manifest_url_and_hash);
    module.def("validate_minecraft_version(version)", [](const py::object& version) {
        // Anything that is not a str yields False instead of an error, and the test on the left
        // keeps load_text from seeing it.
        return py::isinstance<py::str>(version) && validate_minecraft_version(load_text(version));
    });
}

void define_documents(Module& module)
{
    module.def("fetch_specific_version_manifest(version_manifest, spec_version)",
               [](const Json& version_manifest, std::string_view spec_version) {
                   // The native function returns the content as a plain string type; wrapping it
                   // in Bytes marks it as raw data, to be kept apart from text. The content is
                   // moved, since it can be a whole manifest, and the hash goes along as the
                   // second item.
                   auto [bytes, sha1] = fetch_specific_version_manifest(version_manifest, spec_version);
                   return std::pair(Bytes{std::move(bytes)}, sha1);
               });
    // A second name for the same function object, not a second binding. It has to follow the
    // definition above, whose attribute it reads.
    module.constant("get_specific_version_manifest",
                    py::object(module.object().attr("fetch_specific_version_manifest")));

    module.def("validate_version_manifest(data, version_id=None)", &validate_version_manifest);
    module.def(
        "save_version_manifest(manifest, dest, sha1=None)",
        [](const std::variant<Bytes, Json>& manifest, const fs::path& dest, const std::optional<std::string>& sha1) {
            // Raw bytes and a parsed document select different overloads. Bytes are handed over as
            // they came, which matters with `sha1`, since a document written out again need not
            // have the same bytes.
            const auto* bytes = std::get_if<Bytes>(&manifest);
            return bytes ? save_version_manifest(bytes->data, dest, sha1)
                         : save_version_manifest(std::get<Json>(manifest), dest, sha1);
        });
    module.def("fetch_and_save_version_manifest(dest, target_version=None, root_manifest=None)",
               &fetch_and_save_version_manifest);

    module.def("default_java_version()", &default_java_version);
    module.def("find_useful_part_in_specific_version_manifest(spec_version_manifest, failback_java_version=None)",
               [](const Json& manifest, const Json* failback) {
                   // The fallback is a pointer because the Python parameter may be None. The
                   // result is a tuple of seven that plugins unpack by position, so its order is
                   // part of the interface: a new item in the middle would shift the ones behind
                   // it.
                   const auto part = find_useful_part_in_specific_version_manifest(manifest, failback);
                   return std::make_tuple(&part.arguments, &part.asset_index, &part.downloads, &part.java_version,
                                          &part.libraries, part.main_class, part.legacy_game_args);
               });
}

void define_core_file(Module& module)
{
    // These fields are the optional parameters of download_core_file below. There `verify_hash`
    // stands behind the `*`, so Python callers can pass it only by name.
    module.options(
        BRACKWOOD_FIELDS(CoreDownloadOptions, is_server, raise_for_null_hash, progress_callback, verify_hash));
    // Kept apart from the download options although both have `is_server`, because the check has
    // its own parameters, among them the algorithm, 'sha1' by default.
    module.options(BRACKWOOD_FIELDS(CoreCheckOptions, is_server, hash_required, algorithm));

    module.def("get_core_file_download_url_and_hash(version_manifest, is_server=False)",
               &get_core_file_download_url_and_hash);
    module.def("download_core_file(manifest, destination, is_server=False, raise_for_null_hash=True, "
               "progress_callback=None, *, verify_hash=True)",
               &download_core_file);
    module.def("check_core_file_exists_and_verify(manifest, core_file_path, is_server=False, hash_required=True, "
               "algorithm='sha1')",
               &check_core_file_exists_and_verify);
}

} // namespace

BRACKWOOD_MODULE("core_lib.game.version_info")
{
    module.add_logger();
    // Must stay ahead of the definitions below, which use constants as defaults.
    define_constants(module);
    define_version_list(module);
    define_documents(module);
    define_core_file(module);
}

} // namespace brackwood::python
