#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/game/maven.hpp"

// Brings the libraries of mod loaders into the game's own shape, and settles which of two duplicates stays.

namespace brackwood {

/// Marks a library that nothing serves, because an installer copies or makes its file.
inline constexpr const char* IGNORE_MISSING_URL_KEY = "ignoreMissingURL";

enum class LibraryPreference { HigherVersion, LowerVersion, ModLibrary, InheritsLibrary };

inline constexpr auto PREFER_BY_HIGHER_VERSION = LibraryPreference::HigherVersion;
inline constexpr auto PREFER_BY_LOWER_VERSION = LibraryPreference::LowerVersion;
inline constexpr auto PREFER_MOD_LIBRARY = LibraryPreference::ModLibrary;
inline constexpr auto PREFER_INHERITS_LIBRARY = LibraryPreference::InheritsLibrary;
inline constexpr std::array LIBRARY_PREFER_OPTIONS{PREFER_BY_HIGHER_VERSION, PREFER_BY_LOWER_VERSION,
                                                   PREFER_MOD_LIBRARY, PREFER_INHERITS_LIBRARY};

/// "higher_version", "lower_version", "mod_library" or "inherits_library".
const char* name_of(LibraryPreference preference);

/// Throws `ValueError` for any other name.
LibraryPreference library_preference_named(std::string_view name);

struct NormalizeOptions {
    std::string default_maven_url = MOJANG_LIBRARIES_ENDPOINT; ///< Empty for none.
    std::string default_extension = "jar";
    bool ignore_missing_url = false;
};

/// A copy whose `downloads.artifact` has a path, an address and the library's digests. A library that has only legacy
/// natives gets no artifact.
Json normalize_library_to_common_struct(const Json& library, const NormalizeOptions& options = {});

std::string generate_unique_library_key(std::string_view group, std::string_view artifact,
                                        const std::optional<std::string>& classifier = {},
                                        const std::optional<std::string>& extension = {},
                                        const std::optional<std::string>& version = {});

/// -1, 0 or 1. Throws `DependencyException` for different versions that are not both purely numeric.
int compare_library_versions(std::string_view left, std::string_view right);

/// One library for each key without its version, where the key first appeared. Unless the preference compares versions,
/// the last one wins. The pointers lead into `libraries`.
std::vector<const Json*> deduplicate_libraries(const Json& libraries, LibraryPreference preference,
                                               std::string_view default_extension = "jar");

struct SuffixedVersion {
    std::optional<MavenVersion> base;
    std::optional<std::string> suffix;
};

/// "1.2.3-beta" gives {1, 2, 3} and "-beta".
SuffixedVersion convert_maven_version_with_extra(std::string_view version);

} // namespace brackwood
