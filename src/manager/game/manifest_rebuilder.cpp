#include "manager/game/manifest_rebuilder.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/game/version_info.hpp"
#include "manager/game/manifest_backup.hpp"
#include "manager/game/manifest_manager.hpp"
#include "manager/game/player.hpp"

namespace brackwood {

ManifestRebuilder::ManifestRebuilder(ManifestManager& manager, const ManifestCache& cache)
    : manager_(manager), cache_(cache), app_(manager.app())
{}

std::optional<Json> ManifestRebuilder::rebuild(const std::string& version_id)
{
    const auto turn = turns_.take();
    try {
        // First, so that an id which could never be rebuilt is refused before the player is asked anything.
        const auto backup = backup_of(version_id);
        const auto document = cache_.confined_path(version_id);
        if (!path_exists(document) && !confirm(version_id, document))
            return std::nullopt;
        // Another launch may have rebuilt it before this one's turn, or the player while the question was open.
        if (path_exists(document))
            return cache_.read(version_id);
        if (auto restored = backup ? restore_backup(*backup, document) : std::nullopt)
            return restored;
        return download_again(version_id);
    } catch (const std::exception& error) {
        this_worker::throw_if_stopped();
        app_.logger.exception("Unable to rebuild version manifest " + version_id);
        show_error(app_, app_.tr_text("Unable to rebuild the manifest for {version}: {error}",
                                      {{"version", version_id}, {"error", error.what()}}));
        return std::nullopt;
    }
}

std::optional<ManifestBackup> ManifestRebuilder::backup_of(const std::string& version_id) const
{
    if (ManifestBackup::is_possible(version_id))
        return ManifestBackup({app_.game_dir()}, version_id);
    // A dozen of the vendor's own versions hold blanks in their ids. They have no backup, but can be had again from
    // the vendor like any other; an id that the vendor does not list would have nowhere to come from.
    if (!vendor_lists(version_id).value_or(false))
        throw ValueError("Invalid version ID: " + version_id);
    return std::nullopt;
}

std::optional<bool> ManifestRebuilder::vendor_lists(const std::string& version_id) const
{
    const auto root_manifest = manager_.get_cached_version_manifest();
    if (!root_manifest)
        return std::nullopt;
    const auto is_wanted = [&](const Json& entry) { return text_at(entry, "id") == version_id; };
    return std::ranges::any_of(array_at(*root_manifest, "versions"), is_wanted);
}

bool ManifestRebuilder::confirm(const std::string& version_id, const fs::path& document) const
{
    const auto question = std::make_shared<AskForRequest>(
        app_.tr_text("Missing version manifest"),
        app_.tr_text("The manifest for version {version} is missing. Rebuild it now?", {{"version", version_id}}),
        to_qt(document));
    const auto answer = app_.widget_manager().ask(question, QUESTION_TIMEOUT);
    if (!answer)
        show_error(app_, app_.tr_text("Timed out while waiting to rebuild the version manifest."));
    return answer.value_or(false);
}

std::optional<Json> ManifestRebuilder::restore_backup(const ManifestBackup& backup, const fs::path& document)
{
    const auto bytes = backup.load();
    if (!bytes)
        return std::nullopt;
    return save_version_manifest(*bytes, document);
}

std::optional<Json> ManifestRebuilder::download_again(const std::string& version_id) const
{
    const auto listed = vendor_lists(version_id);
    if (!listed)
        return std::nullopt;
    if (*listed)
        return manager_.get_cached_version_manifest(version_id);

    show_error(app_, app_.tr_text("No valid backup is available for {version}. Reinstall this mod-loader version or "
                                  "restore its custom manifest, then try launching again.",
                                  {{"version", version_id}}));
    return std::nullopt;
}

} // namespace brackwood
