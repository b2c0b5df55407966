#pragma once

#include "core_lib/common/json.hpp"
#include "manager/game/download_task.hpp"
#include "manager/widget/request.hpp"

#include <variant>

namespace brackwood {

class App;
class JavaManager;
class ManifestManager;

inline constexpr int MAX_DOWNLOAD_ATTEMPTS = 3;

inline constexpr const char* ASSETS_FAILED = "Some assets could not be downloaded.";
inline constexpr const char* ASSETS_ARE_OPTIONAL =
    "They are not required to launch the game, but missing assets may cause texture issues while you play.";

// The three downloads that a launch needs. A job without a `manifest` obtains that of `target_version` itself.

struct ClientJob {
    std::string target_version; ///< The vanilla version, whose own document names the jar.
    fs::path core_file_path;
    std::optional<Json> manifest;
};

struct LibrariesJob {
    std::string target_version;
    fs::path libraries_dir;
    fs::path natives_dir;
    std::optional<Json> manifest;
};

struct AssetsJob {
    std::string target_version;
    fs::path assets_dir;
    std::optional<Json> manifest;
    bool allow_missing = true;             ///< The game runs without some of its assets.
    std::optional<fs::path> launcher_root; ///< Where old versions get `resources`; by default the game directory.
};

using GameFileJob = std::variant<ClientJob, LibrariesJob, AssetsJob>;

/// What a job returned, or what it threw.
using GameFileOutcome = std::variant<bool, std::exception_ptr>;

struct GameFileDownloadRequest : SignalTransferItem<GameFileOutcome> {
    explicit GameFileDownloadRequest(GameFileJob job) : job(std::move(job)) {}

    GameFileJob job;
    std::optional<std::string> failure; ///< Why the job answered false, when it knows: which file, and what was wrong.
};

/// They are called on the installing thread.
struct InstallCallbacks {
    ProgressCallback progress_callback; ///< By default a row of the Downloads dialog.
    std::function<void(const std::string& stage)> status_callback;
    std::function<void(const std::string& stage, const std::string& report)> error_callback; ///< By default a box.
};

struct InstalledVersion {
    Json vanilla;
    Json manifest; ///< The loader's document, as saved.
};

/// Brings the game's files to the disk. Everything but `start_task` blocks, so it belongs on a worker.
class GameFileManager {
public:
    GameFileManager(App& app, ManifestManager& manifest_manager, JavaManager& java_manager)
        : app_(app), manifests_(manifest_manager), java_(java_manager)
    {}
    virtual ~GameFileManager() = default;

    App& app() const { return app_; }

    /// Runs the job on a worker of its own. The request is answered however the job ends.
    virtual Worker start_task(const std::shared_ptr<GameFileDownloadRequest>& request);

    // Each has a row in the Downloads dialog, and tells the player why when it answers false.
    virtual bool download_client(const ClientJob& job);
    virtual bool download_libraries(const LibrariesJob& job);
    virtual bool download_assets(const AssetsJob& job);

    /// `manifest` when given; else the vendor's own document when `vanilla`, else the merged one.
    virtual std::optional<Json> get_manifest(const std::string& target_version, const std::optional<Json>& manifest,
                                             const std::string& failed_message, bool vanilla = false);

    /// Offers the player another try. Answers whether all the files are there now, and those that are not.
    virtual std::pair<bool, std::vector<FileObject>> redownload_files(const std::vector<FileObject>& files,
                                                                      bool verify_hash = true);

    /// What follows the slash in the line "Attempt 1/3".
    enum class AttemptTotal { Attempts, PendingFiles };

    /// The work of `redownload_files`.
    std::pair<bool, std::vector<FileObject>> offer_retry(const std::vector<FileObject>& files, bool verify_hash,
                                                         AttemptTotal total);

    /// `redownload_files`, in the form that the downloads take.
    RedownloadCallback redownload_callback(bool verify_hash = true);

    /// Installs a "forge" or "neoforge" build stage by stage. A failure is reported once, and answers with nothing.
    virtual std::optional<InstalledVersion> install_forge_like_version(const std::string& loader_name,
                                                                       const std::string& minecraft_version,
                                                                       const std::string& loader_version,
                                                                       const InstallCallbacks& callbacks = {});

private:
    class Installation;
    /// One that answers false has marked its row as failed.
    using JobBody = std::function<bool(const DownloadTask& row, bool verify_hash)>;

    bool run_in_row(const std::string& title, const std::string& failure, const JobBody& body);
    bool go_on_without_assets(bool allow_missing, const DownloadTask& row);
    bool confirm_retry(const std::vector<FileObject>& files);
    bool verify_download_hash() const;

    App& app_;
    ManifestManager& manifests_;
    JavaManager& java_;
};

} // namespace brackwood
