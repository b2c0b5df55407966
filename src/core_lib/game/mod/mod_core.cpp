#include "core_lib/game/mod/mod_core.hpp"

#include "core_lib/game/library.hpp"
#include "core_lib/game/shell_words.hpp"

namespace brackwood {
namespace {

/// A normalised library. It brings a jar, natives of the old kind, or both, and each is displaced on its own.
struct Library {
    Library(const Json& source, const std::string& maven_url)
        : record(normalize_library_to_common_struct(
              source, {.default_maven_url = maven_url, .ignore_missing_url = is_supplied_by_installer(source)}))
    {
        auto name = parse_maven_coordinate(text_at(record, "name").value_or(""));
        key = generate_unique_library_key(name.group, name.artifact, name.classifier, name.extension);
        version = std::move(name.version);
    }

    bool has_jar() const { return !object_at(object_at(record, "downloads"), "artifact").empty(); }
    /// An entry of the old form may name natives and list no files for them, which supplies nothing.
    bool has_natives() const
    {
        return has_legacy_natives(record) && !object_at(object_at(record, "downloads"), "classifiers").empty();
    }

    /// Gives up what `winner` supplies. Answers whether anything is left.
    bool yield_to(const Library& winner)
    {
        auto& downloads = record["downloads"];
        if (winner.has_jar())
            downloads.erase("artifact");
        if (winner.has_natives()) {
            downloads.erase("classifiers");
            record.erase("natives");
        }
        return has_jar() || has_natives();
    }

    Json record;
    std::string key;
    std::string version;
};

[[noreturn]] void fail_for_missing(std::string_view key)
{
    throw VersionDataKeyNotFoundException(
        fmt::format("Provided mod loader version manifest does not contain key \"{}\".", key));
}

std::string required_text(const Json& manifest, std::string_view key)
{
    const auto text = filled_text_at(manifest, key);
    if (!text)
        fail_for_missing(key);
    return *text;
}

std::vector<Library> read_parent_libraries(const Json& manifest)
{
    if (!member(manifest, "libraries").is_array())
        throw VersionDataKeyNotFoundException("Inherited version manifest does not contain key \"libraries\".");

    // The game lists a library once for each system, so equal names are not duplicates.
    std::vector<Library> libraries;
    for (const auto& record : array_at(manifest, "libraries"))
        libraries.emplace_back(record, MOJANG_LIBRARIES_ENDPOINT);
    return libraries;
}

std::vector<Library> read_loader_libraries(const Json& manifest, const MergeOptions& options)
{
    if (!member(manifest, "libraries").is_array())
        fail_for_missing("libraries");

    // An entry with natives is no repeat of the plain one of its name.
    std::array groups{Json::array(), Json::array()};
    for (const auto* record : filter_platform_libraries(array_at(manifest, "libraries"), options.platform))
        groups[has_legacy_natives(*record) ? 1 : 0].push_back(*record);

    std::vector<Library> libraries;
    for (const auto& group : groups) {
        for (const auto* record : deduplicate_libraries(group, options.prefer_libraries_by))
            libraries.emplace_back(*record, options.maven_url.value_or(MOJANG_LIBRARIES_ENDPOINT));
    }
    return libraries;
}

bool parent_wins(const Library& parent, const Library& loader, LibraryPreference preference)
{
    switch (preference) {
    case LibraryPreference::HigherVersion:
        return compare_library_versions(parent.version, loader.version) > 0;
    case LibraryPreference::LowerVersion:
        return compare_library_versions(parent.version, loader.version) < 0;
    default:
        return preference == LibraryPreference::InheritsLibrary;
    }
}

/// Settles one of the loader's libraries against the parent's. Answers whether anything of it is left.
bool settle(Library& loader, std::vector<Library>& parents, const MergeOptions& options)
{
    for (const auto& parent : parents) {
        if (parent.key == loader.key && is_library_allowed_on(parent.record, options.platform) &&
            parent_wins(parent, loader, options.prefer_libraries_by) && !loader.yield_to(parent))
            return false;
    }
    for (auto parent = parents.begin(); parent != parents.end();)
        parent = parent->key == loader.key && !parent->yield_to(loader) ? parents.erase(parent) : parent + 1;
    return true;
}

/// A document of the old form has its game arguments in one text.
Json arguments_of(const Json& manifest)
{
    const auto& arguments = object_at(manifest, "arguments");
    const auto legacy = filled_text_at(manifest, "minecraftArguments");
    return arguments.empty() && legacy ? Json{{"game", split_shell_words(*legacy)}} : arguments;
}

void merge_argument_keys(Json& merged, const Json& parent, const Json& loader)
{
    if (const auto legacy = filled_text_at(loader, "minecraftArguments")) {
        merged["minecraftArguments"] = *legacy;
        merged.erase("arguments");
    } else if (!object_at(loader, "arguments").empty()) {
        merged["arguments"] = merge_game_and_jvm_args(parent, loader);
        merged.erase("minecraftArguments");
    }
}

} // namespace

std::optional<std::string> detect_loader_name(const Json& manifest)
{
    const auto name = filled_text_at(manifest, "loader");
    return name ? name : filled_text_at(member(manifest, "forgeInstall"), "loader");
}

ModVersionParts find_useful_part_in_mod_version_manifest(const Json& mod_version_manifest)
{
    ModVersionParts parts{.id = required_text(mod_version_manifest, "id"),
                          .type = required_text(mod_version_manifest, "type"),
                          .inherits_from = required_text(mod_version_manifest, "inheritsFrom"),
                          .main_class = required_text(mod_version_manifest, "mainClass"),
                          .libraries = array_at(mod_version_manifest, "libraries"),
                          .arguments = object_at(mod_version_manifest, "arguments"),
                          .minecraft_arguments = text_at(mod_version_manifest, "minecraftArguments")};
    if (parts.libraries.empty())
        fail_for_missing("libraries");
    if (parts.arguments.empty() && parts.minecraft_arguments.value_or("").empty())
        fail_for_missing("arguments\" or \"minecraftArguments");
    return parts;
}

bool is_supplied_by_installer(const Json& library)
{
    return is_truthy(member(library, IGNORE_MISSING_URL_KEY)) ||
           text_at(member(member(library, "downloads"), "artifact"), "url") == "";
}

Json merge_necessary_dependencies(const Json& inherits_version_manifest, const Json& mod_version_manifest,
                                  const MergeOptions& options)
{
    auto parents = read_parent_libraries(inherits_version_manifest);
    auto merged = Json::array();
    for (auto& library : read_loader_libraries(mod_version_manifest, options)) {
        if (settle(library, parents, options))
            merged.push_back(std::move(library.record));
    }
    for (auto& library : parents)
        merged.push_back(std::move(library.record));
    return merged;
}

Json merge_arguments(const Json& inherits_arguments, const Json& mod_arguments)
{
    auto merged = Json::array();
    for (const auto* arguments : {&inherits_arguments, &mod_arguments}) {
        if (arguments->is_array())
            merged.insert(merged.end(), arguments->begin(), arguments->end());
        else if (arguments->is_string())
            merged.push_back(*arguments);
    }
    return merged;
}

Json merge_game_and_jvm_args(const Json& inherits_version_manifest, const Json& mod_version_manifest)
{
    auto merged = arguments_of(inherits_version_manifest);
    for (const auto& [side, arguments] : object_at(mod_version_manifest, "arguments").items()) {
        auto list = merge_arguments(member(merged, side), arguments);
        merged[side] = std::move(list);
    }
    return merged;
}

Json merge_manifest(const Json& inherits_version_manifest, const Json& mod_version_manifest,
                    const MergeOptions& options)
{
    auto libraries = merge_necessary_dependencies(inherits_version_manifest, mod_version_manifest, options);

    auto merged = inherits_version_manifest;
    merged["libraries"] = std::move(libraries);
    merge_argument_keys(merged, inherits_version_manifest, mod_version_manifest);
    for (const auto* key : {"id", "forgeInstall"}) {
        if (is_truthy(member(mod_version_manifest, key)))
            merged[key] = member(mod_version_manifest, key);
    }
    // Never the parent's: that would start the plain game in place of the child, and the launch is to fail instead.
    merged["mainClass"] = filled_text_at(mod_version_manifest, "mainClass").value_or("");
    merged["inheritsFrom"] = member(inherits_version_manifest, "id");
    if (const auto loader = detect_loader_name(mod_version_manifest))
        merged["loader"] = *loader;
    return merged;
}

} // namespace brackwood
