/*
 * Exposes library handling to Python in three modules: coordinates and artifacts, normalizing and
 * deduplicating, and checking, downloading and unpacking. Most of the work is adapting signatures:
 * flat Python arguments are gathered into C++ structs, absent options get defaults, and
 * on_this_machine fills in the platform where Python does not name one. Where a result equals what
 * the caller passed in, some wrappers return the caller's own object. Option structs and imported
 * constants are registered before the signatures that depend on them.
 */
#include "core_lib/game/library.hpp"

#include "core_lib/game/library_core.hpp"
#include "core_lib/game/libraryx.hpp"
#include "python/bindings/this_machine.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {

namespace {

using Text = const std::string&;
using OptionalText = const std::optional<std::string>&;

// The failback is returned untouched, so it may be any Python object. With the default of None, a
// text that yields no version gives None.
py::object version_or(const std::optional<MavenVersion>& version, const py::object& failback)
{
    return version ? to_python(*version) : failback;
}

/// For a function of an address and a coordinate, whose parts Python passes one by one.
template <class R>
auto with_coordinate_parts(R (*function)(std::string_view, const MavenCoordinate&))
{
    // The parts fill the coordinate in the order of its fields, so a reordering of MavenCoordinate
    // would silently mix up texts here. The classifier is handed on as an optional, so None and an
    // empty text are not merged at this point.
    return [function](Text url, Text group, Text artifact, Text version, OptionalText classifier, Text extension) {
        return function(url, {group, artifact, version, classifier, extension});
    };
}

/// For the natives' folder, whose default comes back unchanged as the very object that the caller passed, a text
/// staying a text.
auto keeping_the_default(fs::path (*locate)(const Json&, const fs::path&, const FeatureMap&, const PlatformInfo&))
{
    return [locate](const Json& arguments, const py::object& default_dir, const std::optional<FeatureMap>& features) {
        // The conversion comes before the inner lambda because Unlock is in force only inside it.
        // Reading default_dir and building the returned object both touch Python, and so both stay
        // outside that scope.
        const auto folder = from_python<fs::path>(default_dir);
        const auto found = [&] {
            const Unlock unlock;
            // The wrapper supplies the PlatformInfo that locate takes last, and features left out
            // by the caller become an empty map.
            return on_this_machine(locate)(arguments, folder, features.value_or(FeatureMap()));
        }();
        // The comparison is by path value. If the caller passes the text "natives" and the same
        // path is found, that text object goes back; any other folder is returned as a newly
        // converted path.
        return found == folder ? default_dir : to_python(found);
    };
}

void define_coordinates(Module& module)
{
    module.tuple(BRACKWOOD_FIELDS(MavenCoordinate, group, artifact, version, classifier, extension));
    // Registering the struct as options lets its fields be given as separate Python arguments. The
    // extra and extension parameters of generate_relative_path_by_maven_coordinate below are these
    // two fields.
    module.options(BRACKWOOD_FIELDS(RelativePathOptions, extra, extension));

    module.def("parse_maven_coordinate(value, default_extension='jar')", &parse_maven_coordinate);
    module.def("convert_maven_version(version, failback=None)", [](Text version, const py::object& failback) {
        return version_or(convert_maven_version(version), failback);
    });
    module.def("generate_filename_from_maven_coordinate(artifact, version, classifier='', extension='jar')",
               [](Text artifact, Text version, OptionalText classifier, Text extension) {
                   // Here a classifier of None does become an empty text, unlike in the address
                   // functions below.
                   return generate_filename_from_maven_coordinate(artifact, version, classifier.value_or(""),
                                                                  extension);
               });
    module.def("generate_repo_path(group, artifact, version, filename)", &generate_repo_path);
    module.def("generate_repo_url(maven_url, group, artifact, version, classifier='', extension='jar')",
               with_coordinate_parts(&generate_repo_url));
    module.def("is_complete_maven_url(url, group, artifact, version, classifier='', extension='jar')",
               with_coordinate_parts(&is_complete_maven_url));
    module.def("generate_relative_path_by_maven_coordinate(maven_coordinate, extra=None, extension='jar')",
               &generate_relative_path_by_maven_coordinate);
}

void define_selection(Module& module)
{
    module.tuple(BRACKWOOD_FIELDS(NativesPlatform, key_name, rule_name, arch_type));

    module.def("get_natives_platform_info()", [] { return get_natives_platform_info(); });
    module.def("is_library_allowed(rules, platform_rule_name, platform_arch_type, platform_version)",
               &is_library_allowed);
    // The platform comes from the running machine here, while is_library_allowed above and the two
    // native checks below judge whichever platform the caller names.
    module.def("filter_platform_libraries(libraries)", on_this_machine(&filter_platform_libraries));
    module.def("is_native_allowed(lib_name, platform_key_name, platform_arch_type, unspecified_arch_policy='x86_64')",
               &is_native_allowed);
    module.def(
        "is_legacy_native_allowed(natives, classifiers, platform_rule_name, platform_arch_type, "
        "unspecified_arch_policy='x86_64')",
        [](const Json& natives, const Json& classifiers, OptionalText rule_name, OptionalText arch, Text policy) {
            using Answer = std::tuple<bool, const Json*, std::optional<std::string>>;
            const auto native = is_legacy_native_allowed(natives, classifiers, rule_name, arch, policy);
            // An empty Answer holds false, a null pointer and an empty optional, so the tuple has
            // three items whether or not a native is allowed.
            return native ? Answer(true, native->artifact, native->classifier) : Answer();
        });
}

// Creates the preference type as a real Python enum and teaches the bridge to convert it both
// ways. The members come from LIBRARY_PREFER_OPTIONS, so a preference missing from that list has
// no Python member, and converting it to Python would fail.
void define_preferences(Module& module)
{
    py::dict members;
    // The member name is the value in upper case: a preference named "some_choice" would become
    // SOME_CHOICE with the value "some_choice".
    for (const auto preference : LIBRARY_PREFER_OPTIONS)
        members[dump_text(to_upper(name_of(preference)))] = name_of(preference);
    // An enum made by a call cannot reliably tell where it belongs, so the module name is passed
    // explicitly. Pickling relies on it to find the type again.
    const auto type =
        imported("enum", "StrEnum")("LibraryPreference", members, py::arg("module") = module.object().attr("__name__"));
    module.constant("LibraryPreference", type);
    // Calling the enum type accepts a member or its plain text and raises ValueError for anything
    // else, so an unknown name is stopped before the C++ lookup. A StrEnum member is itself a str,
    // which is why load_text can read it. Both lambdas hold their own reference to the type.
    module.conversion<LibraryPreference>(
        [type](py::handle value) { return library_preference_named(load_text(type(value))); },
        [type](LibraryPreference preference) { return type(name_of(preference)); });

    module.constant("PREFER_BY_HIGHER_VERSION", PREFER_BY_HIGHER_VERSION);
    module.constant("PREFER_BY_LOWER_VERSION", PREFER_BY_LOWER_VERSION);
    module.constant("PREFER_MOD_LIBRARY", PREFER_MOD_LIBRARY);
    module.constant("PREFER_INHERITS_LIBRARY", PREFER_INHERITS_LIBRARY);
    // The list is made of the preferences converted above, so it can be published only after the
    // conversion is registered.
    module.constant("LIBRARY_PREFER_OPTIONS", LIBRARY_PREFER_OPTIONS);
}

/// For the defaults of the signatures that name it.
void import_libraries_endpoint(Module& module)
{
    module.constant("MOJANG_LIBRARIES_ENDPOINT", imported("core_lib.game.version_info", "MOJANG_LIBRARIES_ENDPOINT"));
}

/// A shallow copy, as a plugin expects of a dict: the members that keep their value are the artifact's own objects.
py::object formatted_artifact(const std::string& lib_name, py::handle lib_artifact, const ArtifactOptions& options)
{
    const auto artifact = load_mapping(lib_artifact);
    // The C++ function works on a Json made from the mapping, so the caller's artifact is not
    // changed. Without a result, Python gets None.
    const auto result = generate_formatted_artifact_with_name(lib_name, from_python<Json>(artifact), options);
    if (!result)
        return py::none();
    py::dict copy = artifact.attr("copy")();
    for (const auto& [key, value] : result->items()) {
        const auto name = dump_text(key);
        // Only keys that are new or differ in value are written. With an artifact of {"a": 1, "b":
        // 2} and a result of {"a": 1, "b": 3}, the copy keeps its own object for "a" and gets a
        // new one for "b". Keys that the result lacks stay in the copy, because nothing is
        // removed.
        if (!artifact.contains(name) || from_python<Json>(artifact[name]) != value)
            copy[name] = to_python(value);
    }
    return copy;
}

} // namespace

BRACKWOOD_MODULE("core_lib.game.library")
{
    module.add_logger();
    // This has to come before the artifact function is defined, since its signature uses
    // MOJANG_LIBRARIES_ENDPOINT as a default and the name must already exist in the module.
    import_libraries_endpoint(module);
    define_coordinates(module);
    define_selection(module);

    // The field order matches the last three parameters of generate_formatted_artifact_with_name,
    // and DuplicateOptions does the same for remove_duplicate_artifacts. Keep struct and signature
    // in step.
    module.options(BRACKWOOD_FIELDS(ArtifactOptions, libraries_endpoint, extra, relative_args));
    module.options(BRACKWOOD_FIELDS(DuplicateOptions, ignore_null, compare_by_name));
    module.def("generate_formatted_artifact_with_name(lib_name, lib_artifact, "
               "libraries_endpoint=MOJANG_LIBRARIES_ENDPOINT, extra=None, relative_args=None)",
               &formatted_artifact);
    module.def("remove_duplicate_artifacts(artifacts, ignore_null=False, compare_by_name=False)",
               &remove_duplicate_artifacts);
}

BRACKWOOD_MODULE("core_lib.game.libraryx")
{
    module.add_logger();
    import_libraries_endpoint(module);
    define_preferences(module);

    module.def(
        "normalize_library_to_common_struct(library, default_maven_url=MOJANG_LIBRARIES_ENDPOINT, "
        "default_extension='jar', ignore_missing_url=False)",
        [](const Json& library, OptionalText maven_url, Text extension, bool ignore_missing_url) {
            // An address of None is passed on as an empty text, so the C++ function cannot tell
            // the two apart. Leaving the argument out is different: the endpoint named in the
            // signature is then used.
            return normalize_library_to_common_struct(library, {maven_url.value_or(""), extension, ignore_missing_url});
        });
    module.def("generate_unique_library_key(group, artifact, classifier=None, extension=None, version=None)",
               &generate_unique_library_key);
    module.def("compare_library_versions(left, right)", &compare_library_versions);
    module.def("deduplicate_libraries(libraries, preference, default_extension='jar')", &deduplicate_libraries);
    module.def("convert_maven_version_with_extra(version, failback=None)",
               [](Text version, const py::object& failback) {
                   // The failback replaces only the version. The suffix is returned in either
                   // case, so a caller can receive the failback together with a suffix.
                   const auto [base, suffix] = convert_maven_version_with_extra(version);
                   return std::pair(version_or(base, failback), suffix);
               });
}

BRACKWOOD_MODULE("core_lib.game.library_core")
{
    module.add_logger();
    // Each of these structs lists its fields in the order of the trailing parameters in the
    // signature that uses it, such as features and then verify_hash for
    // check_full_libraries_exists.
    module.options(BRACKWOOD_FIELDS(LibraryCheckOptions, verify_hash, allow_algorithms, throw_error_if_missing_hash));
    module.options(BRACKWOOD_FIELDS(FullCheckOptions, features, verify_hash));
    module.options(
        BRACKWOOD_FIELDS(FullDownloadOptions, progress_callback, redownload_callback, features, verify_hash));

    using Features = const std::optional<FeatureMap>&;
    // Both locators share one wrapper because they differ only in what their first Json argument
    // holds, namely the arguments or the whole manifest.
    module.def("locate_natives_extract_dir(jvm_args, default_extract_dir, features=None)",
               keeping_the_default(&locate_natives_extract_dir));
    module.def("locate_natives_extract_dir_by_manifest(manifest, default_extract_dir, features=None)",
               keeping_the_default(&locate_natives_extract_dir_by_manifest));
    module.def("check_natives_exists(manifest, libraries_dir, natives_dir, features=None)",
               [](const Json& manifest, const fs::path& libraries, const fs::path& natives, Features features) {
                   // This check needs no platform, so a small lambda is enough to turn absent
                   // features into an empty map.
                   return check_natives_exists(manifest, libraries, natives, features.value_or(FeatureMap()));
               });
    module.def("collect_native_artifacts(specific_version_manifest)", on_this_machine(&collect_native_artifacts));
    module.def("unzip_natives(filtered, libraries_dir, destination)", &unzip_natives);

    module.def("collect_library_artifacts(specific_version_manifest)", on_this_machine(&collect_library_artifacts));
    module.def("download_libraries(artifacts, output_dir, progress_callback=None, *, verify_hash=True)",
               &download_libraries);
    module.def("check_libraries_exists_and_verify(manifest, libraries_dir, verify_hash=True, allow_algorithms=None, *, "
               "throw_error_if_missing_hash=False)",
               on_this_machine(&check_libraries_exists_and_verify));
    module.def("generate_classpath(manifest, libraries_dir, core_file_path)", on_this_machine(&generate_classpath));
    module.def("check_full_libraries_exists(manifest, libraries_dir, natives_dir, features=None, verify_hash=True)",
               on_this_machine(&check_full_libraries_exists));
    // Python passes the callbacks, features and hash switch one by one, and they arrive together
    // as FullDownloadOptions.
    module.def("download_full_libraries(manifest, libraries_dir, default_natives_dir, progress_callback=None, "
               "redownload_callback=None, features=None, verify_hash=True)",
               on_this_machine(&download_full_libraries));
}

} // namespace brackwood::python
