#pragma once

#include "core_lib/common/text.hpp"
#include "core_lib/game/rules.hpp"

// A version's shared libraries come in jars, which are unpacked to where its `java.library.path` points.

namespace brackwood {

/// `default_extract_dir`, or the folder under it that the arguments name. Throws `ValueError` for any other place.
fs::path locate_natives_extract_dir(const Json& jvm_args, const fs::path& default_extract_dir,
                                    const FeatureMap& features = {},
                                    const PlatformInfo& platform = get_platform_info());
fs::path locate_natives_extract_dir_by_manifest(const Json& manifest, const fs::path& default_extract_dir,
                                                const FeatureMap& features = {},
                                                const PlatformInfo& platform = get_platform_info());

/// An array of artifacts that also have `exclude` and `flatten`. Throws `UnsupportedPlatformException`, and
/// `NativeResolveException` when none fits.
Json collect_native_artifacts(const Json& specific_version_manifest,
                              const PlatformInfo& platform = get_platform_info());

/// Leaves files that are already right alone, and replaces the others in one step: a running game may have them loaded.
void unzip_natives(const Json& filtered, const fs::path& libraries_dir, const fs::path& destination);

/// Whether every jar is readable and a file exists for each of its members.
bool check_natives_exists(const Json& manifest, const fs::path& libraries_dir, const fs::path& natives_dir,
                          const FeatureMap& features = {}, const PlatformInfo& platform = get_platform_info());

} // namespace brackwood
