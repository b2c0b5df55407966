/*
 * Turns a version id into one merged document: the saved file is loaded, its parent ids are
 * followed up to a root, and the documents are merged on the way back down. An id with no saved
 * file goes to the rebuilder, which asks the player, or to the cache, which may use the network.
 * An empty optional ends the walk at every level. Ids are taken as they stand here, so an alias
 * has to pass through resolve_version_alias before resolve_manifest.
 */
#include "manager/game/manifest_manager.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/game/mod/mod_core.hpp"
#include "core_lib/game/version_list.hpp"
#include "manager/game/manifest_backup.hpp"
#include "manager/game/player.hpp"
#include "manager/game/version_document.hpp"

namespace brackwood {

namespace {

// The child decides how clashing libraries are settled, since the loader is detected from it and
// not from the parent. A loader without an entry in MOD_LOADER_RULES falls back to
// PREFER_MOD_LIBRARY.
Json merge_onto(const Json& parent, const Json& child)
{
    const auto rules = MOD_LOADER_RULES.find(detect_loader_name(child).value_or(""));
    const auto preference = rules == MOD_LOADER_RULES.end() ? PREFER_MOD_LIBRARY : rules->second.prefer_library_by;
    return merge_manifest(parent, child, {.prefer_libraries_by = preference});
}

} // namespace

fs::path ManifestManager::version_manifest_path() const
{
    return layout().version_list();
}

fs::path ManifestManager::get_specific_version_manifest_path(const std::string& target_version) const
{
    return layout().document(target_version);
}

// Only an absent id selects the list of versions; an empty string still counts as an id.
fs::path ManifestManager::switch_between_specific_path(const std::optional<std::string>& specified_ver) const
{
    return specified_ver ? get_specific_version_manifest_path(*specified_ver) : version_manifest_path();
}

std::optional<Json> ManifestManager::get_cached_version_manifest(const std::optional<std::string>& specified_ver,
                                                                 std::chrono::seconds max_age)
{
    return cache_.vendor_document(specified_ver, max_age);
}

std::optional<Json> ManifestManager::get_cached_custom_version_manifest(
    const std::string& specified_ver, const FetchManifestHandler& fetch_manifest_handler, std::chrono::seconds max_age)
{
    return cache_.custom_document(specified_ver, fetch_manifest_handler, max_age);
}

void ManifestManager::backup_version_manifest(const std::string& version_id, const std::optional<QByteArray>& payload)
{
    try {
        const ManifestBackup backup(layout(), version_id);
        // The path is confined before reading, so an id that leads out of the versions folder
        // throws here and ends as a logged warning. With a payload the saved file is not touched.
        backup.store(payload ? payload->toStdString() : read_file(cache_.confined_path(version_id)));
    } catch (const std::exception& error) {
        app_.logger.warning("Unable to back up manifest {}: {}", version_id, error.what());
    }
}

std::optional<Json> ManifestManager::rebuild_missing_version_manifest(const std::string& version_id)
{
    return rebuilder_.rebuild(version_id);
}

std::optional<std::string> ManifestManager::resolve_version_alias(const std::string& version_id)
{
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
    // The caller's set is used as it is and never cleared, so a set left over from an earlier call
    // would make the same id look like a cycle.
    auto& chain = visited ? *visited : new_chain;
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

    // The parent comes back already merged with its own ancestors, so each level merges just one
    // document. For C on B on A, B is merged onto A first, then C onto that; the result carries C
    // as version_id and A as client_version_id.
    const auto parent = resolve_manifest(parent_id, &chain, allow_rebuild);
    if (!parent)
        return std::nullopt;
    try {
        return ResolvedVersionManifest{merge_onto(parent->manifest, *document), version_id, parent->client_version_id};
    } catch (const std::exception& error) {
        show_error(app_, fmt::format("Unable to merge version {} with {}: {}", version_id, parent_id, error.what()));
        return std::nullopt;
    }
}

std::vector<AvailableVersion> ManifestManager::list_available_profile_versions()
{
    return available_versions(get_cached_version_manifest().value_or(Json()), layout().versions_dir());
}

std::vector<AvailableVersion> ManifestManager::list_cached_profile_versions()
{
    // Reads through the cache's plain read, which takes a saved list of any age, so no refresh can
    // start.
    return available_versions(cache_.read(std::nullopt).value_or(Json()), layout().versions_dir());
}

DownloadTask ManifestManager::create_download_progress_callback(const std::string& progress_title)
{
    const auto task_id = to_qt(random_id());
    // The row is announced before the callback exists, so no progress can arrive for an unknown
    // task_id.
    Q_EMIT downloads(app_).started(task_id, to_qt(progress_title));

    // A plugin may keep the callback for longer than the application lives.
    const auto report = [rows = QPointer(&downloads(app_)), task_id](const std::string& name, double percent) {
        if (rows)
            Q_EMIT rows->progress(task_id, to_qt("Downloading " + name), percent);
    };
    return {throttle_progress(report), task_id};
}

GameLayout ManifestManager::layout() const
{
    return {app_.game_dir()};
}

// An existing file settles the matter: when reading it yields nothing, neither a rebuild nor a
// fetch follows.
std::optional<Json> ManifestManager::load_document(const std::string& version_id, bool allow_rebuild)
{
    // However old it is: an installed version launches without the network.
    if (is_file(get_specific_version_manifest_path(version_id)))
        return cache_.read(version_id);
    return allow_rebuild ? rebuild_missing_version_manifest(version_id) : get_cached_version_manifest(version_id);
}

} // namespace brackwood
