#pragma once

#include "core_lib/common/json.hpp"
#include "manager/game/download_task.hpp"

#include <atomic>
#include <mutex>
#include <set>

namespace brackwood {

class App;

inline constexpr std::chrono::seconds VANILLA_MANIFEST_MAX_AGE = std::chrono::hours(1);
inline constexpr std::chrono::seconds CUSTOM_MANIFEST_MAX_AGE = std::chrono::hours(350);

/// A version that a profile may name.
struct AvailableVersion {
    std::string id;
    std::string display_name;
    std::string version_type;
    std::string source; ///< "vanilla" (the aliases too), "modded" or "custom".
    std::optional<std::string> inherits_from;

    bool operator==(const AvailableVersion&) const = default;
};

struct ResolvedVersionManifest {
    Json manifest; ///< Merged onto every document that it inherits from.
    std::string version_id;
    std::string client_version_id; ///< The root of the inheritance chain, whose jar is the one that runs.

    bool operator==(const ResolvedVersionManifest&) const = default;
};

/// Fetches the document of a custom id, with the SHA-1 that its saved form must have, if any. May throw.
using FetchManifestHandler = std::function<std::pair<Json, std::optional<std::string>>(const std::string& version_id)>;

/// A handler throws this, while handling the reason, for a document that arrived whole and is of no use. Fetching it
/// again would not help, so it ends the call, and the caller tells the player.
struct ManifestRefused : std::runtime_error, std::nested_exception {
    ManifestRefused() : std::runtime_error("The fetched version manifest was refused.") {}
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
    /// Without an id, each of these is about the list of versions.
    using OptionalId = std::optional<std::string>;

    fs::path confined_path(const OptionalId& version_id) const;
    std::optional<Json> read_cached(const OptionalId& version_id, const std::optional<std::string>& sha1 = {});
    bool is_current(const fs::path& path, std::chrono::seconds max_age) const;
    std::optional<Json> refresh_from_vendor(const OptionalId& version_id, const std::optional<Json>& root_manifest);
    std::optional<Json> refresh_custom(const std::string& version_id, const FetchManifestHandler& handler);
    std::optional<Json> refresh_or_use_cached(const std::function<std::optional<Json>()>& refresh,
                                              std::optional<Json> cached);
    bool may_use_expired();

    fs::path backup_path(const std::string& version_id) const;
    bool confirm_rebuild(const std::string& version_id, const fs::path& document);
    std::optional<Json> restore_backup(const std::string& version_id, const fs::path& document);
    std::optional<Json> download_again(const std::string& version_id);

    std::optional<Json> load_document(const std::string& version_id, bool allow_rebuild);

    App& app_;
    // Recursive because the GUI thread can come back here from within the box that asks its question.
    std::recursive_mutex prompt_lock_;
    std::recursive_mutex rebuild_lock_;
};

} // namespace brackwood
