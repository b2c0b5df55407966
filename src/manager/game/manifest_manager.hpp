#pragma once

#include "manager/game/available_versions.hpp"
#include "manager/game/download_task.hpp"
#include "manager/game/game_layout.hpp"
#include "manager/game/manifest_cache.hpp"
#include "manager/game/manifest_rebuilder.hpp"

#include <atomic>
#include <set>

namespace brackwood {

class App;

inline constexpr std::chrono::seconds VANILLA_MANIFEST_MAX_AGE = std::chrono::hours(1);
inline constexpr std::chrono::seconds CUSTOM_MANIFEST_MAX_AGE = std::chrono::hours(350);

struct ResolvedVersionManifest {
    Json manifest; ///< Merged onto every document that it inherits from.
    std::string version_id;
    std::string client_version_id; ///< The root of the inheritance chain, whose jar is the one that runs.

    bool operator==(const ResolvedVersionManifest&) const = default;
};

/// The version documents of the game directory: their cache, their backups and their inheritance.
/// Any thread may call it. A call may block for the network and for a question; when it answers with nothing, the
/// player has been told why or has declined.
class ManifestManager {
public:
    explicit ManifestManager(App& app) : app_(app) {}
    virtual ~ManifestManager() = default;

    App& app() const { return app_; }
    fs::path version_manifest_path() const;
    virtual fs::path get_specific_version_manifest_path(const std::string& target_version) const;
    virtual fs::path switch_between_specific_path(const std::optional<std::string>& specified_ver = {}) const;

    /// The vendor's list of versions or, given an id, the vendor's document of that version.
    virtual std::optional<Json> get_cached_version_manifest(const std::optional<std::string>& specified_ver = {},
                                                            std::chrono::seconds max_age = VANILLA_MANIFEST_MAX_AGE);

    /// The document of a mod loader's version. The handler is called only when no fresh copy is saved.
    virtual std::optional<Json>
    get_cached_custom_version_manifest(const std::string& specified_ver,
                                       const FetchManifestHandler& fetch_manifest_handler,
                                       std::chrono::seconds max_age = CUSTOM_MANIFEST_MAX_AGE);

    /// Keeps a verified copy of `payload`, or else of the saved document. A failure is only logged.
    virtual void backup_version_manifest(const std::string& version_id, const std::optional<QByteArray>& payload = {});

    /// Asks the player, then restores the document from its backup or from the vendor.
    virtual std::optional<Json> rebuild_missing_version_manifest(const std::string& version_id);

    /// The version that a "latest" alias stands for today; any other id as it is.
    virtual std::optional<std::string> resolve_version_alias(const std::string& version_id);

    /// `visited` collects the ids met on the chain. With `allow_rebuild` a missing document is rebuilt;
    /// without, it is fetched as one of the vendor's.
    virtual std::optional<ResolvedVersionManifest> resolve_manifest(const std::string& version_id,
                                                                    std::set<std::string>* visited = nullptr,
                                                                    bool allow_rebuild = false);

    /// The vendor's versions, then the aliases, then the other installed versions.
    virtual std::vector<AvailableVersion> list_available_profile_versions();

    /// The same from the disk alone, however old the saved list is: it neither waits nor asks.
    virtual std::vector<AvailableVersion> list_cached_profile_versions();

    /// Opens a row in the Downloads dialog.
    virtual DownloadTask create_download_progress_callback(const std::string& progress_title);

    /// The player has agreed to work with outdated copies until the launcher ends.
    std::atomic<bool> use_expired_manifest = false;

private:
    GameLayout layout() const;
    std::optional<Json> load_document(const std::string& version_id, bool allow_rebuild);

    App& app_;
    ManifestCache cache_{*this};
    ManifestRebuilder rebuilder_{*this, cache_};
};

} // namespace brackwood
