/*
 * Finds the jars that hold a version's native libraries, unpacks them, and checks later that the
 * unpacked files are there. `NativeSelection` turns a manifest into a list of artifacts for one
 * platform, and both collecting and checking go through it, so they agree on the jars. The target
 * folder comes from the JVM arguments and is confined to the default folder. Unpacking and
 * checking also share their unzip options, as the check has to predict the same file names that
 * unpacking produces.
 */
#include "core_lib/game/natives.hpp"

#include "core_lib/common/archive.hpp"
#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/game/argument.hpp"
#include "core_lib/game/artifact.hpp"
#include "core_lib/game/version_info.hpp"
#include "core_lib/log/logger.hpp"

namespace brackwood {

namespace {

constexpr std::string_view NATIVES_PLACEHOLDER = "${natives_directory}";

/// As in Java, the last one counts.
std::optional<std::string> library_path_of(const Json& jvm_args, const FeatureMap& features,
                                           const PlatformInfo& platform)
{
    std::optional<std::string> value;
    // Arguments whose rules do not fit the features or the platform are passed over, so they
    // cannot override an earlier value.
    for (const Json& argument : jvm_args) {
        if (!is_argument_allowed(argument, features, platform))
            continue;
        // One argument can stand for several words, and each is tested on its own.
        for (const auto& word : convert_argument_to_multiple_string(argument)) {
            if (word.starts_with(LIBRARY_PATH_PROPERTY))
                value = word.substr(LIBRARY_PATH_PROPERTY.size());
        }
    }
    return value;
}

// Refuses ":" and ";", which separate the entries of a library path, and "$", "{" and "}", which
// would be left from another placeholder. What remains must be plain names between slashes.
bool is_valid_subdirectory(const std::string& suffix)
{
    return suffix.find_first_of(":;${}") == std::string::npos && std::ranges::all_of(split(suffix, '/'), is_plain_name);
}

/// Picks a version's native jars for one platform.
class NativeSelection {
public:
    // All three keys are needed, since the newer and the legacy rules use different ones. On macOS
    // the key name is "macos" but the rule name "osx"; a machine such as "armv7l" is in no table,
    // has no `arch_type` and throws here.
    NativeSelection(const PlatformInfo& platform, bool explain)
        : platform_(platform), keys_(get_natives_platform_info(platform)), explain_(explain)
    {
        if (!keys_.key_name || !keys_.rule_name || !keys_.arch_type)
            throw UnsupportedPlatformException(
                fmt::format("Unsupported platform: key={}, rule={}, arch={}", keys_.key_name.value_or("None"),
                            keys_.rule_name.value_or("None"), keys_.arch_type.value_or("None")));
    }

    // Results gather in `artifacts_`, so an object is good for one manifest: a second call would
    // also return the artifacts of the first.
    Json select(const Json& manifest)
    {
        for (const Json& library : find_useful_part_in_specific_version_manifest(manifest).libraries)
            consider(normalized_library(library));
        if (artifacts_.empty())
            throw NativeResolveException("No compatible native artifact found.",
                                         "No compatible native library was found for this platform.");
        Json unique = Json::array();
        // The entries are pointers, so they are copied into a new array while `artifacts_` still
        // holds what they refer to.
        for (const Json* artifact : remove_duplicate_artifacts(artifacts_))
            unique.push_back(*artifact);
        return unique;
    }

private:
    // A library can add two artifacts, its own jar by the newer rules and a classifier jar by the
    // legacy ones, because the second test runs whatever the first one gave. Libraries without a
    // sign of natives leave early and are not logged.
    void consider(const Json& library)
    {
        const auto name = display_text(member(library, "name"));
        if (!natives_classifier_of(name) && !has_legacy_natives(library))
            return;
        const Json& downloads = member(library, "downloads");
        const Json& classifiers = object_at(downloads, "classifiers");
        note_kind(name, is_truthy(member(library, "rules")), !classifiers.empty());
        if (!is_library_allowed_on(library, platform_))
            return note("Library {} can't pass library rules.", name);

        if (is_native_allowed(name, keys_.key_name, keys_.arch_type))
            add(library, member(downloads, "artifact"), {});
        else
            note("Library {} can't pass native rules.", name);

        note("Library {} doesn't have native key. This library may use old rule.", name);
        if (const auto legacy =
                is_legacy_native_allowed(member(library, "natives"), classifiers, keys_.rule_name, keys_.arch_type))
            add(library, *legacy->artifact, legacy->classifier);
        else
            note("Library {} can't pass legacy native rules.", name);
    }

    // An `exclude` that is an array is taken as it is, so an empty one excludes nothing; only
    // without an array does "META-INF/" apply. When `artifact_of` gives nothing, nothing is added,
    // and `select` throws if that leaves the list empty.
    void add(const Json& library, const Json& source, const std::string& classifier)
    {
        const Json& exclude = member(member(library, "extract"), "exclude");
        const Json extra{{"exclude", exclude.is_array() ? exclude : Json::array({"META-INF/"})}, {"flatten", true}};
        if (auto artifact = artifact_of(library, source, {.extra = extra, .relative_args = {.extra = classifier}}))
            artifacts_.push_back(std::move(*artifact));
    }

    void note_kind(const std::string& name, bool has_rules, bool has_classifiers) const
    {
        if (has_rules && has_classifiers)
            note("Found newer and legacy (classifier) native rules for {}", name);
        else if (has_rules)
            note("Found newer native rules for {}", name);
        else if (has_classifiers)
            note("Found legacy native rules (classifier) for {}", name);
    }

    // The format is checked at compile time, so `line` has to be a literal with no more than the
    // one argument.
    void note(fmt::format_string<const std::string&> line, const std::string& name) const
    {
        if (explain_)
            core_logger.debug(line, name);
    }

    PlatformInfo platform_;
    NativesPlatform keys_;
    // False for the check, which then selects jars without filling the debug log.
    bool explain_;
    Json artifacts_ = Json::array();
};

// Used by both `unzip_natives` and `check_natives_exists`. A change to the exclusions or to the
// flattening must reach both, or the check would look for files that were never written.
UnzipOptions unzip_options_of(const Json& artifact)
{
    // The check looks only at names, so it would trust a file that a power cut has left empty.
    return {.exclude = texts_of(member(artifact, "exclude")),
            .flatten = is_truthy(member(artifact, "flatten")),
            .sync = true,
            .listing_bytes = SMALL_ARCHIVE_LISTING_BYTES};
}

/// Absent for a jar that is missing or damaged.
std::optional<std::vector<std::string>> members_of(const fs::path& jar)
{
    // An absent result differs from an empty list: the first makes the check fail, the second is a
    // readable jar that holds nothing.
    if (!is_file(jar))
        return {};
    try {
        return ZipArchive(jar, SMALL_ARCHIVE_LISTING_BYTES).names();
    } catch (const ArchiveError&) {
        return {};
    }
}

} // namespace

// Expects arguments whose placeholders are not yet replaced. "${natives_directory}" gives the
// default folder, "${natives_directory}\x64" gives "x64" below it, and "/opt/lib" throws.
fs::path locate_natives_extract_dir(const Json& jvm_args, const fs::path& default_extract_dir,
                                    const FeatureMap& features, const PlatformInfo& platform)
{
    const auto value = library_path_of(jvm_args, features, platform);
    // The default is returned just as it was given, so it may be relative, unlike the result at
    // the end.
    if (!value || value == NATIVES_PLACEHOLDER)
        return default_extract_dir;

    // The slash belongs to the prefix, so "${natives_directory}x64" is refused and not read as a
    // subfolder.
    const auto prefix = fmt::format("{}/", NATIVES_PLACEHOLDER);
    const auto path = replace_all(*value, "\\", "/");
    if (!path.starts_with(prefix))
        throw ValueError("Unsupported java.library.path extraction layout");
    const auto suffix = path.substr(prefix.size());
    if (!is_valid_subdirectory(suffix))
        throw ValueError("Invalid native extraction subdirectory");

    const auto destination = confine(default_extract_dir, suffix);
    if (!resolves_inside(default_extract_dir, destination))
        throw ValueError("Native extraction directory escapes its root");
    // Made absolute first, as `weakly_canonical` can leave a relative path relative when its start
    // does not exist.
    return fs::weakly_canonical(fs::absolute(destination));
}

fs::path locate_natives_extract_dir_by_manifest(const Json& manifest, const fs::path& default_extract_dir,
                                                const FeatureMap& features, const PlatformInfo& platform)
{
    const auto arguments = find_game_and_jvm_args(member(manifest, "arguments"));
    return locate_natives_extract_dir(arguments.jvm, default_extract_dir, features, platform);
}

Json collect_native_artifacts(const Json& specific_version_manifest, const PlatformInfo& platform)
{
    return NativeSelection(platform, true).select(specific_version_manifest);
}

void unzip_natives(const Json& filtered, const fs::path& libraries_dir, const fs::path& destination)
{
    // Happens even for an empty list, and the check relies on the folder when the jars hold no
    // files.
    fs::create_directories(destination);
    for (const Json& artifact : filtered) {
        if (!filled_text_at(artifact, "path")) {
            core_logger.warning("Artifact {} has no relative path. Skipping.", display_text(member(artifact, "name")));
            continue;
        }
        const auto jar = artifact_path(libraries_dir, artifact);
        unzip(jar, destination, unzip_options_of(artifact));
        core_logger.debug("Unzipped {}.", jar);
    }
}

// Looks at names only and never compares contents. When no artifact fits the platform it throws,
// as `select` does, and does not return false.
bool check_natives_exists(const Json& manifest, const fs::path& libraries_dir, const fs::path& natives_dir,
                          const FeatureMap& features, const PlatformInfo& platform)
{
    const auto folder = locate_natives_extract_dir_by_manifest(manifest, natives_dir, features, platform);
    std::vector<fs::path> expected;
    for (const Json& artifact : NativeSelection(platform, false).select(manifest)) {
        const auto members = members_of(artifact_path(libraries_dir, artifact));
        if (!members)
            return false;
        const auto options = unzip_options_of(artifact);
        for (const auto& name : *members) {
            // Asks about the machine this runs on and not `platform`, since the files lie on this
            // machine's disk.
            const auto file = member_destination(name, options, get_platform_info().is_windows());
            // Excluded members have no destination and folder entries are no files, so neither is
            // expected.
            if (file && !file->empty() && !name.ends_with('/'))
                expected.push_back(folder / *file);
        }
    }
    // Jars of folders alone unpack to nothing but the folder itself, and are whole once that is made.
    return expected.empty() ? is_folder(folder) : std::ranges::all_of(expected, is_file);
}

} // namespace brackwood
