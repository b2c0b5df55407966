// What ManifestManager makes of the documents: the versions that a profile may name, and what each resolves to.

#include "core_lib/common/files.hpp"
#include "core_lib/game/mod/mod_core.hpp"
#include "core_lib/game/version_list.hpp"
#include "manager/game/game_layout.hpp"
#include "manager/game/manifest_manager.hpp"
#include "manager/game/player.hpp"
#include "manager/game/version_document.hpp"

namespace brackwood {

namespace {

// Compared by value to tell the snapshot alias from the others; any other alias is treated as a
// release.
constexpr std::string_view SNAPSHOT_ALIAS = "latest-snapshot";

Json merge_onto(const Json& parent, const Json& child)
{
    const auto rules = MOD_LOADER_RULES.find(detect_loader_name(child).value_or(""));
    const auto preference = rules == MOD_LOADER_RULES.end() ? PREFER_MOD_LIBRARY : rules->second.prefer_library_by;
    return merge_manifest(parent, child, {.prefer_libraries_by = preference});
}

// A type that is absent and one that is empty both become "custom", so version_type is never
// blank.
std::string type_of(const Json& version)
{
    const auto type = text_at(version, "type").value_or("");
    return type.empty() ? "custom" : type;
}

// An entry without an id gets an empty one here, which all_versions then drops.
AvailableVersion vendor_version(const Json& entry)
{
    const auto id = text_at(entry, "id").value_or("");
    return {.id = id, .display_name = "Minecraft " + id, .version_type = type_of(entry), .source = "vanilla"};
}

AvailableVersion alias_version(const std::string& alias, const std::string& display_name)
{
    return {.id = alias,
            .display_name = display_name,
            .version_type = alias == SNAPSHOT_ALIAS ? "snapshot" : "release",
            .source = "vanilla"};
}

// Throws for a document whose identity cannot be read, and installed_versions turns that into a
// skipped file. An id "loader-1.20.1" with parent "1.20.1" is shown as "loader-1.20.1 - Minecraft
// 1.20.1" with source "modded"; without a parent the id alone is shown, with source "custom".
AvailableVersion installed_version(const Json& document)
{
    require_readable_identity(document);
    const auto id = text_at(document, "id").value_or("");
    const auto parent = parent_of(document);
    return {.id = id,
            .display_name = parent.empty() ? id : id + " - Minecraft " + parent,
            .version_type = type_of(document),
            .source = parent.empty() ? "custom" : "modded",
            .inherits_from = text_at(document, "inheritsFrom")};
}

/// Sorted, and empty for what is no readable folder.
std::set<fs::path> entries_of(const fs::path& folder)
{
    // Directory iteration has no specified order. The sorted set makes the result repeatable,
    // which matters because the first of two documents with the same id wins in all_versions.
    std::set<fs::path> entries;
    std::error_code error;
    // The error_code overloads keep the filesystem from throwing: a folder that cannot be opened
    // gives no entries, and a failure midway keeps those already found.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        entries.insert(entry->path());
    return entries;
}

std::vector<AvailableVersion> installed_versions(const fs::path& versions_dir)
{
    std::vector<AvailableVersion> versions;
    // A loose file lying directly in the versions folder is harmless, as entries_of finds nothing
    // inside it.
    for (const auto& folder : entries_of(versions_dir)) {
        for (const auto& file : entries_of(folder)) {
            if (file.extension() != ".json")
                continue;
            // The try sits inside the loop so that one damaged document costs only its own entry
            // and not the whole list.
            try {
                versions.push_back(installed_version(read_json_file(file)));
            } catch (const std::exception& error) {
                App::logger.warning("Unable to read local version manifest {}: {}", file, error.what());
            }
        }
    }
    return versions;
}

std::vector<AvailableVersion> all_versions(const Json& root_manifest, const GameLayout& layout)
{
    std::vector<AvailableVersion> versions;
    std::set<std::string> listed;
    // The first version added under an id keeps its place, and later ones are dropped along with
    // blank ids. The id is copied into the set before the version is moved away.
    const auto add = [&](AvailableVersion version) {
        if (!version.id.empty() && listed.insert(version.id).second)
            versions.push_back(std::move(version));
    };

    // The order of the three loops is also their precedence. If "1.20.1" is both listed by the
    // vendor and installed, the vendor's entry stays, with source "vanilla", and the installed one
    // is ignored.
    for (const auto& entry : array_at(root_manifest, "versions"))
        add(vendor_version(entry));
    for (const auto& [alias, display_name] : LATEST_VERSION_ALIASES)
        add(alias_version(alias, display_name));
    for (auto& version : installed_versions(layout.versions_dir()))
        add(std::move(version));
    return versions;
}

} // namespace

std::optional<std::string> ManifestManager::resolve_version_alias(const std::string& version_id)
{
    // An ordinary id returns before the list is requested, so it needs no network and cannot fail
    // for want of one.
    if (!LATEST_VERSION_ALIASES.contains(version_id))
        return version_id;
    const auto root_manifest = get_cached_version_manifest();
    if (!root_manifest)
        return std::nullopt;
    return get_latest_version(*root_manifest, version_id == SNAPSHOT_ALIAS);
}

std::optional<ResolvedVersionManifest>
ManifestManager::resolve_manifest(const std::string& version_id, std::set<std::string>* visited, bool allow_rebuild)
{
    std::set<std::string> new_chain;
    auto& chain = visited ? *visited : new_chain;
    // If A inherits from B and B from A, the chain holds both when A comes round again; the insert
    // fails and the recursion ends instead of running on forever.
    if (!chain.insert(version_id).second) {
        show_error(app_, "Circular version inheritance detected: " + version_id);
        return std::nullopt;
    }
    auto document = load_document(version_id, allow_rebuild);
    if (!document)
        return std::nullopt;
    const auto parent_id = parent_of(*document);
    if (parent_id.empty())
        return ResolvedVersionManifest{std::move(*document), version_id, version_id};

    // Passing the same chain down is what lets a deeper level recognise an id met further up. A
    // failure there has already been reported, so nothing more is shown here.
    const auto parent = resolve_manifest(parent_id, &chain, allow_rebuild);
    if (!parent)
        return std::nullopt;
    // Merging may throw on documents that do not fit together; it is caught here so that the
    // player sees both ids and the caller gets an empty result.
    try {
        return ResolvedVersionManifest{merge_onto(parent->manifest, *document), version_id, parent->client_version_id};
    } catch (const std::exception& error) {
        show_error(app_, fmt::format("Unable to merge version {} with {}: {}", version_id, parent_id, error.what()));
        return std::nullopt;
    }
}

std::vector<AvailableVersion> ManifestManager::list_available_profile_versions()
{
    // Without a vendor list an empty Json takes its place, so that aliases and installed versions
    // can still be offered.
    return all_versions(get_cached_version_manifest().value_or(Json()), {app_.game_dir()});
}

std::vector<AvailableVersion> ManifestManager::list_cached_profile_versions()
{
    return all_versions(read_cached(std::nullopt).value_or(Json()), {app_.game_dir()});
}

std::optional<Json> ManifestManager::load_document(const std::string& version_id, bool allow_rebuild)
{
    // However old it is: an installed version launches without the network.
    if (is_file(get_specific_version_manifest_path(version_id)))
        return read_cached(version_id);
    return allow_rebuild ? rebuild_missing_version_manifest(version_id) : get_cached_version_manifest(version_id);
}

} // namespace brackwood
