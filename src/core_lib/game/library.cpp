#include "core_lib/game/library.hpp"

#include "core_lib/log/logger.hpp"

#include <set>

namespace brackwood {

namespace {

constexpr std::string_view NATIVES_PREFIX = "natives-";
constexpr std::string_view UNIVERSAL = "universal";
constexpr std::array<std::string_view, 4> ARCH_POLICIES{UNIVERSAL, "x86", "arm64", "x86_64"};

struct NativeTarget {
    std::string os;
    std::optional<std::string> arch; ///< Absent for every architecture.
};

/// Reads natives-<os>[-<arch>].
std::optional<NativeTarget> target_of(std::string_view classifier, std::string_view unspecified_arch_policy)
{
    auto pieces = split(classifier, '-');
    // "natives-macos-patch" is a mended build of "natives-macos".
    if (pieces.size() == 3 && pieces[2] == "patch")
        pieces.pop_back();
    if (pieces.size() != 2 && pieces.size() != 3)
        return {};

    NativeTarget target{.os = pieces[1]};
    if (pieces.size() == 3)
        target.arch = pieces[2];
    else if (unspecified_arch_policy != UNIVERSAL)
        target.arch = unspecified_arch_policy;
    core_logger.debug("This native may for platform {} ({})", target.os, target.arch.value_or("any architecture"));
    return target;
}

std::optional<LegacyNative> named_legacy_native(const Json& natives, const Json& classifiers,
                                                const PlatformKey& rule_name, const PlatformKey& arch_type)
{
    auto classifier = rule_name ? text_at(natives, *rule_name).value_or("") : "";
    if (contains_text(classifier, "${arch}")) {
        const auto bits = look_up(NATIVE_NEW_TO_OLD_ARCH, arch_type.value_or(""));
        if (!bits) {
            core_logger.warning("No legacy architecture mapping for {}", arch_type.value_or("None"));
            return {};
        }
        classifier = replace_all(classifier, "${arch}", *bits);
    }
    const Json& artifact = member(classifiers, classifier);
    if (classifier.empty() || !is_truthy(artifact))
        return {};
    return LegacyNative{&artifact, classifier};
}

bool legacy_classifier_fits(const std::string& classifier, const PlatformKey& rule_name, const PlatformKey& arch_type,
                            std::string_view unspecified_arch_policy)
{
    const auto target = target_of(to_lower(classifier), unspecified_arch_policy);
    if (!target) {
        core_logger.warning("Unsupported legacy native key '{}'", classifier);
        return false;
    }
    if (target->arch && (!arch_type || look_up(NATIVE_OLD_TO_NEW_ARCH, *target->arch) != arch_type)) {
        core_logger.warning("Unsupported legacy native architecture '{}'", classifier);
        return false;
    }
    return target->os == rule_name;
}

std::string join_address(std::string_view root, std::string_view path)
{
    while (root.ends_with('/'))
        root.remove_suffix(1);
    while (path.starts_with('/'))
        path.remove_prefix(1);
    return fmt::format("{}/{}", root, path);
}

} // namespace

bool is_library_allowed_on(const Json& library, const PlatformInfo& platform)
{
    const auto keys = get_natives_platform_info(platform);
    return is_library_allowed(member(library, "rules"), keys.rule_name, keys.arch_type, platform.os_version);
}

std::vector<const Json*> filter_platform_libraries(const Json& libraries, const PlatformInfo& platform)
{
    std::vector<const Json*> allowed;
    for (const Json& library : libraries) {
        if (is_library_allowed_on(library, platform))
            allowed.push_back(&library);
    }
    return allowed;
}

std::optional<std::string> natives_classifier_of(std::string_view lib_name)
{
    // An "@" extension stays in the key, so "natives-linux@zip" is a native of no system that the launcher knows.
    const auto colon = lib_name.rfind(':');
    if (colon == std::string_view::npos)
        return {};
    const auto last = lib_name.substr(colon + 1);
    if (last.starts_with(NATIVES_PREFIX) && last.size() > NATIVES_PREFIX.size())
        return std::string(last);
    return {};
}

bool has_legacy_natives(const Json& library)
{
    for (const auto& entry : object_at(member(library, "downloads"), "classifiers").items()) {
        if (entry.key().starts_with(NATIVES_PREFIX))
            return true;
    }
    return is_truthy(member(library, "natives"));
}

bool is_native_allowed(std::string_view lib_name, const PlatformKey& platform_key_name,
                       const PlatformKey& platform_arch_type, std::string_view unspecified_arch_policy)
{
    const auto classifier = natives_classifier_of(lib_name);
    if (!classifier)
        return false;
    core_logger.debug("Found native key {} in {}", *classifier, lib_name);

    const auto target = target_of(*classifier, unspecified_arch_policy);
    if (!target) {
        core_logger.warning("Unsupported native key '{}'", *classifier);
        return false;
    }
    return target->os == platform_key_name &&
           (!target->arch || look_up(NATIVE_ARCH_KEY_MAP, *target->arch).value_or(*target->arch) == platform_arch_type);
}

std::optional<LegacyNative> is_legacy_native_allowed(const Json& natives, const Json& classifiers,
                                                     const PlatformKey& platform_rule_name,
                                                     const PlatformKey& platform_arch_type,
                                                     std::string_view unspecified_arch_policy)
{
    if (!is_one_of(unspecified_arch_policy, ARCH_POLICIES))
        throw ValueError("Unsupported considered_non_arch: " + single_quoted(unspecified_arch_policy));
    if (auto named = named_legacy_native(natives, classifiers, platform_rule_name, platform_arch_type))
        return named;
    if (!classifiers.is_object() || classifiers.empty())
        return {};

    const bool verbose = Logger::is_enabled(LogLevel::Debug);
    if (verbose)
        core_logger.debug("\nClassifiers: {}\n", dump_json(classifiers));
    for (const auto& [classifier, artifact] : classifiers.items()) {
        if (verbose)
            core_logger.debug("Contains native: {}\n", dump_json(artifact));
        if (legacy_classifier_fits(classifier, platform_rule_name, platform_arch_type, unspecified_arch_policy))
            return LegacyNative{&artifact, classifier};
    }
    return {};
}

std::optional<Json> generate_formatted_artifact_with_name(const std::string& lib_name, const Json& lib_artifact,
                                                          const ArtifactOptions& options)
{
    Json artifact = lib_artifact.is_object() ? lib_artifact : Json::object();
    artifact["name"] = lib_name;

    auto path = filled_text_at(artifact, "path");
    if (!path) {
        core_logger.warning("Artifact {} missing relative path. Trying to generate new relative path...", lib_name);
        path = generate_relative_path_by_maven_coordinate(lib_name, options.relative_args);
        if (!path) {
            core_logger.error("Unable to generate new relative path for artifact {}", lib_name);
            return {};
        }
        core_logger.debug("Artifact {} relative path: {}", lib_name, *path);
        artifact["path"] = *path;
    }
    if (!filled_text_at(artifact, "url"))
        artifact["url"] = join_address(options.libraries_endpoint, *path);
    if (options.extra.is_object())
        artifact.update(options.extra);
    return artifact;
}

std::vector<const Json*> remove_duplicate_artifacts(const Json& artifacts, const DuplicateOptions& options)
{
    std::vector<const Json*> kept;
    std::set<std::optional<std::string>> seen;
    for (const Json& artifact : artifacts) {
        const auto name = text_at(artifact, "name");
        const auto path = text_at(artifact, "path");
        if ((options.compare_by_name && seen.contains(name)) || seen.contains(path))
            continue;
        if (!name || !path)
            core_logger.warning("Artifact '{}' has no name or path.", display_text(artifact));

        const auto& key = options.compare_by_name && (name || !options.ignore_null) ? name : path;
        if (key || !options.ignore_null) {
            kept.push_back(&artifact);
            seen.insert(key);
        }
    }
    return kept;
}

} // namespace brackwood
