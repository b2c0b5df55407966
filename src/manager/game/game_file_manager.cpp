#include "manager/game/game_file_manager.hpp"

#include "core_lib/game/asset.hpp"
#include "core_lib/game/library_core.hpp"
#include "core_lib/game/version_info.hpp"
#include "manager/game/manifest_manager.hpp"
#include "manager/game/player.hpp"
#include "manager/settings/settings_manager.hpp"

namespace brackwood {

namespace {

constexpr const char* DEPENDENCIES_TITLE = "Downloading dependencies...";

/// Why the job on this worker answered false, as its row says. The jobs, which plugins may patch, answer only whether
/// they succeeded, and each runs on a worker of its own.
thread_local std::optional<std::string> job_failure;

bool run_job(GameFileManager& manager, const GameFileJob& job)
{
    if (const auto* client = std::get_if<ClientJob>(&job))
        return manager.download_client(*client);
    if (const auto* libraries = std::get_if<LibrariesJob>(&job))
        return manager.download_libraries(*libraries);
    return manager.download_assets(std::get<AssetsJob>(job));
}

} // namespace

Worker GameFileManager::start_task(const std::shared_ptr<GameFileDownloadRequest>& request)
{
    return start_worker("game-files", [this, request] {
        try {
            job_failure.reset();
            const bool done = run_job(*this, request->job);
            request->failure = done ? std::nullopt : std::exchange(job_failure, std::nullopt);
            request->answer(done);
        } catch (...) {
            if (!this_worker::stop_requested())
                app_.logger.exception("Game file task failed");
            request->answer(std::current_exception());
        }
    });
}

bool GameFileManager::download_client(const ClientJob& job)
{
    const auto failure = "Unable to download client for version " + job.target_version;
    const auto manifest =
        get_manifest(job.target_version, job.manifest, failure + ", failed to fetch version manifest", true);
    return manifest && run_in_row(DEPENDENCIES_TITLE, failure, [&](const DownloadTask& row, bool verify_hash) {
               download_core_file(*manifest, job.core_file_path,
                                  {.progress_callback = row.callback, .verify_hash = verify_hash});
               return true;
           });
}

bool GameFileManager::download_libraries(const LibrariesJob& job)
{
    const auto failure = "Unable to download dependencies for version " + job.target_version;
    const auto manifest =
        get_manifest(job.target_version, job.manifest, failure + ", failed to fetch version manifest.");
    return manifest && run_in_row(DEPENDENCIES_TITLE, failure, [&](const DownloadTask& row, bool verify_hash) {
               download_full_libraries(*manifest, job.libraries_dir, job.natives_dir,
                                       {.progress_callback = row.callback,
                                        .redownload_callback = redownload_callback(verify_hash),
                                        .verify_hash = verify_hash});
               return true;
           });
}

bool GameFileManager::download_assets(const AssetsJob& job)
{
    const auto failure = "Unable to download assets for version " + job.target_version;
    const auto manifest =
        get_manifest(job.target_version, job.manifest, failure + ", failed to fetch version manifest.");
    return manifest && run_in_row("Downloading assets", failure, [&](const DownloadTask& row, bool verify_hash) {
               // The retry happens within the download, so that old versions get their copies of what it brings in.
               const auto missing =
                   brackwood::download_assets(*manifest, job.assets_dir, job.launcher_root.value_or(app_.game_dir()),
                                              {.no_hash_check = !verify_hash,
                                               .allow_missing = job.allow_missing,
                                               .progress_callback = row.callback,
                                               .redownload_callback = redownload_callback(verify_hash)});
               return missing.empty() || go_on_without_assets(job.allow_missing, row);
           });
}

std::optional<Json> GameFileManager::get_manifest(const std::string& target_version,
                                                  const std::optional<Json>& manifest,
                                                  const std::string& failed_message, bool vanilla)
{
    if (manifest)
        return manifest;
    if (vanilla) {
        if (auto document = manifests_.get_cached_version_manifest(target_version))
            return document;
    } else if (auto resolved = manifests_.resolve_manifest(target_version)) {
        return std::move(resolved->manifest);
    }
    show_error(app_, failed_message);
    return std::nullopt;
}

std::pair<bool, std::vector<FileObject>> GameFileManager::redownload_files(const std::vector<FileObject>& files,
                                                                           bool verify_hash)
{
    return offer_retry(files, verify_hash, AttemptTotal::Attempts);
}

std::pair<bool, std::vector<FileObject>> GameFileManager::offer_retry(const std::vector<FileObject>& files,
                                                                      bool verify_hash, AttemptTotal total)
{
    if (files.empty())
        return {true, {}};
    if (!confirm_retry(files))
        return {false, files};

    auto& rows = downloads(app_);
    const auto row = manifests_.create_download_progress_callback(fmt::format("Redownloading {} files.", files.size()));
    auto pending = files;
    for (int attempt = 1; attempt <= MAX_DOWNLOAD_ATTEMPTS && !pending.empty(); ++attempt) {
        const auto out_of = total == AttemptTotal::Attempts ? MAX_DOWNLOAD_ATTEMPTS : std::ssize(pending);
        Q_EMIT rows.log(to_qt(fmt::format("Attempt {}/{}", attempt, out_of)));
        auto batch = download_multiple_files(pending, {.progress_callback = row.callback, .verify_hash = verify_hash});
        for (const auto& file : batch.successes)
            Q_EMIT rows.log(to_qt(fmt::format("Downloaded {}.", file.posix_path())));
        pending = std::move(batch.fails);
    }
    if (pending.empty()) {
        Q_EMIT rows.finished(row.task_id);
        return {true, {}};
    }
    Q_EMIT rows.failed(row.task_id, to_qt(fmt::format("{} files still failed after retries.", pending.size())));
    app_.logger.warning("Unable to download these files:\n{}", path_lines(pending));
    return {false, std::move(pending)};
}

RedownloadCallback GameFileManager::redownload_callback(bool verify_hash)
{
    return [this, verify_hash](const std::vector<FileObject>& files) { return redownload_files(files, verify_hash); };
}

bool GameFileManager::run_in_row(const std::string& title, const std::string& failure, const JobBody& body)
{
    const auto row = manifests_.create_download_progress_callback(title);
    try {
        if (!body(row, verify_download_hash()))
            return false;
    } catch (const std::exception& error) {
        this_worker::throw_if_stopped();
        Q_EMIT downloads(app_).failed(row.task_id, to_qt(error.what()));
        job_failure = error.what();
        show_error(app_, failure);
        return false;
    }
    Q_EMIT downloads(app_).finished(row.task_id);
    return true;
}

bool GameFileManager::go_on_without_assets(bool allow_missing, const DownloadTask& row)
{
    if (allow_missing) {
        show_warning(app_,
                     fmt::format("{} {} (Allow missing assets flag is enabled)", ASSETS_FAILED, ASSETS_ARE_OPTIONAL));
        return true;
    }
    show_error(
        app_, fmt::format("{} {} Try relaunching to download them automatically.", ASSETS_FAILED, ASSETS_ARE_OPTIONAL));
    Q_EMIT downloads(app_).failed(row.task_id, ASSETS_FAILED);
    return false;
}

bool GameFileManager::confirm_retry(const std::vector<FileObject>& files)
{
    const auto question = std::make_shared<AskForRequest>(
        "Redownload", "Some files failed to download.\nWould you like to retry downloading them?\n\n",
        to_qt(path_lines(files)));
    const auto answer = app_.widget_manager().ask(question, RETRY_QUESTION_TIMEOUT);
    if (!answer)
        show_error(app_, app_.tr_text("Timed out while waiting for confirmation. Please try again."));
    return answer.value_or(false);
}

bool GameFileManager::verify_download_hash() const
{
    return app_.settings_manager().get<GameSettings>().verify_hash_on_download;
}

} // namespace brackwood
