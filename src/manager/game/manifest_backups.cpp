// The backups of ManifestManager, and the rebuilding of a missing document from them.

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/game/version_info.hpp"
#include "manager/game/game_layout.hpp"
#include "manager/game/manifest_manager.hpp"
#include "manager/game/player.hpp"
#include "manager/game/version_document.hpp"

namespace brackwood {

// With a payload, the caller's bytes are kept. Without one, the stored document is read, so it
// must have been saved before. Errors end in a warning, and the caller goes on without a backup.
void ManifestManager::backup_version_manifest(const std::string& version_id, const std::optional<QByteArray>& payload)
{
    try {
        const auto backup = backup_path(version_id);
        const auto bytes = payload ? payload->toStdString() : read_file(confined_path(version_id));
        parse_version_document(bytes, version_id);
        // `ManifestCache::read` comes here for each version document that it reads, so an
        // unchanged copy is left alone and not written every time.
        if (!is_file(backup) || read_file(backup) != bytes)
            save_version_manifest(bytes, backup);
    } catch (const std::exception& error) {
        app_.logger.warning("Unable to back up manifest {}: {}", version_id, error.what());
    }
}

std::optional<Json> ManifestManager::rebuild_missing_version_manifest(const std::string& version_id)
{
    // Held through the question and the download, so that two launches never ask the player side
    // by side.
    const auto turn = take_turn(rebuild_lock_);
    try {
        const auto document = confined_path(version_id);
        if (!path_exists(document) && !confirm_rebuild(version_id, document))
            return std::nullopt;
        // Another launch may have rebuilt it before this one's turn, or the player while the question was open.
        if (path_exists(document))
            return read_cached(version_id);
        // The backup goes first: it needs no network, and it may hold a loader's or a custom
        // document that the vendor does not list.
        if (auto restored = restore_backup(version_id, document))
            return restored;
        return download_again(version_id);
    } catch (const std::exception& error) {
        // Lets a stop through before the handler would show it to the player as an error.
        this_worker::throw_if_stopped();
        app_.logger.exception("Unable to rebuild version manifest " + version_id);
        show_error(app_, app_.tr_text("Unable to rebuild the manifest for {version}: {error}",
                                      {{"version", version_id}, {"error", error.what()}}));
        return std::nullopt;
    }
}

fs::path ManifestManager::backup_path(const std::string& version_id) const
{
    // The id becomes a file name, as 1.20.1 becomes 1.20.1.json, so it has to be valid before the
    // path is put together.
    if (!validate_minecraft_version(version_id))
        throw ValueError("Invalid version ID: " + version_id);
    const GameLayout layout{app_.game_dir()};
    auto path = layout.backups_dir() / (version_id + ".json");
    if (!resolves_inside(layout.root, path))
        throw UnsafePathError("Manifest backup path is outside the launcher directory.");
    return path;
}

bool ManifestManager::confirm_rebuild(const std::string& version_id, const fs::path& document)
{
    const auto question = std::make_shared<AskForRequest>(
        app_.tr_text("Missing version manifest"),
        app_.tr_text("The manifest for version {version} is missing. Rebuild it now?", {{"version", version_id}}),
        to_qt(document));
    // Only a question left unanswered is followed by a message. It then counts as a no, like a
    // refusal.
    const auto answer = app_.widget_manager().ask(question, QUESTION_TIMEOUT);
    if (!answer)
        show_error(app_, app_.tr_text("Timed out while waiting to rebuild the version manifest."));
    return answer.value_or(false);
}

std::optional<Json> ManifestManager::restore_backup(const std::string& version_id, const fs::path& document)
{
    // A few of the vendor's ids hold blanks. They have no backup, but can be downloaded like any other.
    if (!validate_minecraft_version(version_id))
        return std::nullopt;
    // No backup and a damaged one both answer absent, which sends the caller on to
    // `download_again`.
    const auto backup = backup_path(version_id);
    if (!path_exists(backup))
        return std::nullopt;

    std::string bytes;
    try {
        bytes = read_file(backup);
        parse_version_document(bytes, version_id);
    } catch (const std::exception& error) {
        app_.logger.warning("Ignoring invalid manifest backup {}: {}", backup, error.what());
        return std::nullopt;
    }
    // Outside the `try`, because a failed write says nothing against the backup. It reaches the
    // handler of `rebuild_missing_version_manifest`, which shows it to the player.
    return save_version_manifest(bytes, document);
}

std::optional<Json> ManifestManager::download_again(const std::string& version_id)
{
    const auto root_manifest = get_cached_version_manifest();
    if (!root_manifest)
        return std::nullopt;
    // Only an id in the vendor's list can be fetched again. A loader's or custom version that is
    // not listed there gets the message below instead of a download.
    const auto is_wanted = [&](const Json& entry) { return text_at(entry, "id") == version_id; };
    if (std::ranges::any_of(array_at(*root_manifest, "versions"), is_wanted))
        return get_cached_version_manifest(version_id);

    show_error(app_, app_.tr_text("No valid backup is available for {version}. Reinstall this mod-loader version or "
                                  "restore its custom manifest, then try launching again.",
                                  {{"version", version_id}}));
    return std::nullopt;
}

} // namespace brackwood
