#pragma once

#include "core_lib/game/maven.hpp"
#include "core_lib/game/rules.hpp"

// A library is an entry of a version document's `libraries`. An artifact describes one of its files: `name`, `path`,
// `url` and digests. Pointers in a result lead into the argument, and live as long as it does.

namespace brackwood {

/// The architecture of a natives classifier that names none. "universal" stands for all of them.
inline constexpr const char* DEFAULT_ARCH_POLICY = "x86_64";

/// Whether the rules of this library allow it on a platform.
bool is_library_allowed_on(const Json& library, const PlatformInfo& platform);

std::vector<const Json*> filter_platform_libraries(const Json& libraries,
                                                   const PlatformInfo& platform = get_platform_info());

/// The last part of a coordinate, extension and all, when it begins with "natives-".
std::optional<std::string> natives_classifier_of(std::string_view lib_name);

/// Whether a library offers natives in the old way: with a `natives` map, or with "natives-" classifiers.
bool has_legacy_natives(const Json& library);

/// Whether a coordinate's "natives-" classifier is for this platform.
bool is_native_allowed(std::string_view lib_name, const PlatformKey& platform_key_name,
                       const PlatformKey& platform_arch_type,
                       std::string_view unspecified_arch_policy = DEFAULT_ARCH_POLICY);

struct LegacyNative {
    const Json* artifact;
    std::string classifier;
};

/// The entry of `classifiers` for this platform: the one that `natives` names, or else one whose key fits.
std::optional<LegacyNative> is_legacy_native_allowed(const Json& natives, const Json& classifiers,
                                                     const PlatformKey& platform_rule_name,
                                                     const PlatformKey& platform_arch_type,
                                                     std::string_view unspecified_arch_policy = DEFAULT_ARCH_POLICY);

struct ArtifactOptions {
    std::string libraries_endpoint = MOJANG_LIBRARIES_ENDPOINT;
    Json extra; ///< Members to lay over the result.
    RelativePathOptions relative_args;
};

/// A copy of `lib_artifact` with `name`, `path` and `url`. Absent when it has no path and the name gives none.
std::optional<Json> generate_formatted_artifact_with_name(const std::string& lib_name, const Json& lib_artifact,
                                                          const ArtifactOptions& options = {});

struct DuplicateOptions {
    bool ignore_null = false; ///< Drop an artifact that has nothing to be compared by.
    bool compare_by_name = false;
};

/// Keeps the first of the artifacts that share a path.
std::vector<const Json*> remove_duplicate_artifacts(const Json& artifacts, const DuplicateOptions& options = {});

} // namespace brackwood
