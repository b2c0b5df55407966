#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/game/mod/rules.hpp"
#include "core_lib/platform/platform.hpp"

namespace brackwood {

/// The loader that each Maven name stands for.
inline const auto LOADER_LIBRARY_MARKERS = [] {
    std::map<std::string, std::string> markers;
    for (const auto& [name, rules] : MOD_LOADER_RULES)
        markers.emplace(rules.maven, name);
    return markers;
}();

/// The loader that a version document, or else its install receipt, records.
std::optional<std::string> detect_loader_name(const Json& manifest);

struct ModVersionParts {
    std::string id;
    std::string type;
    std::string inherits_from;
    std::string main_class;
    const Json& libraries; ///< Refers into the document, as `arguments` does.
    const Json& arguments;
    std::optional<std::string> minecraft_arguments;
};

/// Throws `VersionDataKeyNotFoundException`, naming the first part that is missing or empty.
ModVersionParts find_useful_part_in_mod_version_manifest(const Json& mod_version_manifest);

/// Whether only the loader's installer can supply a library: it has no address to download it from.
bool is_supplied_by_installer(const Json& library);

struct MergeOptions {
    std::optional<std::string> maven_url; ///< For the loader's libraries that name no repository.
    LibraryPreference prefer_libraries_by = PREFER_MOD_LIBRARY;
    PlatformInfo platform = get_platform_info(); ///< A loader's library for another system displaces nothing.
};

/// The loader's libraries, each once, then those of the parent that they have not displaced; all normalised.
Json merge_necessary_dependencies(const Json& inherits_version_manifest, const Json& mod_version_manifest,
                                  const MergeOptions& options = {});

/// The parent's list, then the loader's. Nothing is dropped: flags such as "--add-opens" repeat.
Json merge_arguments(const Json& inherits_arguments, const Json& mod_arguments);

/// The "arguments" object of the merged document.
Json merge_game_and_jvm_args(const Json& inherits_version_manifest, const Json& mod_version_manifest);

/// The complete document of a loader's version. Throws when either document has no "libraries".
Json merge_manifest(const Json& inherits_version_manifest, const Json& mod_version_manifest,
                    const MergeOptions& options = {});

} // namespace brackwood
