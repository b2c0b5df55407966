#include "core_lib/common/confine.hpp"
#include "core_lib/game/asset.hpp"
#include "core_lib/game/library_core.hpp"
#include "core_lib/game/version_info.hpp"
#include "manager/game/game_layout.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/game/player.hpp"
#include "pages/test/steps.hpp"

#include <span>

namespace brackwood::test_steps {

namespace {

/// A failure that a step can explain.
struct KnownFailure {
    bool (*matches)(const std::exception_ptr& error);
    const char* text;                   ///< For an error box, before the failure's user message.
    const char* report_title = nullptr; ///< With one, `text` is the whole message of an error report instead.
};

constexpr KnownFailure CLIENT_FAILURES[] = {
    {is_error<DownloadException>, "Unable to download client while downloading it: "},
    {is_error<VersionDataKeyNotFoundException>, "Unable to download client due to some necessary key is missing.",
     "Fetch Error"},
};

constexpr KnownFailure LIBRARY_FAILURES[] = {
    {is_error<DependencyException>, "Unable to collect library artifacts.\n"},
    {is_error<DownloadException>, "Unable to collect library artifacts. An download error occurred:\n"},
    {is_error<UnsupportedPlatformException>, "Unable to collect native artifacts.\n"},
    {is_error<NativeResolveException>, "Unable to collect native artifacts.\n"},
};

constexpr KnownFailure ASSET_FAILURES[] = {
    {is_error<AssetManifestFetchException>, "Unable to fetch asset manifest.\n"},
    {is_error<AssetManifestSaveException>, "Unable to save asset manifest.\n"},
    {is_error<AssetDataKeyNotFoundException>, "Unable to collect assets.\n"},
};

struct DownloadStep {
    std::string title;
    std::span<const KnownFailure> known_failures;
    const char* unknown_failure;
};

/// One that answers false has marked its row as failed.
using StepBody = std::function<bool(const Json& document, const GameLayout& layout, const DownloadTask& row)>;

void explain_failure(App& app, const DownloadStep& step, const DownloadTask& row)
{
    this_worker::throw_if_stopped();
    const auto error = std::current_exception();
    const auto known =
        std::ranges::find_if(step.known_failures, [&](const KnownFailure& failure) { return failure.matches(error); });
    const bool is_known = known != step.known_failures.end();

    Q_EMIT downloads(app).failed(row.task_id, to_qt(is_known ? user_message_of(error) : message_of(error)));
    if (!is_known)
        report_failure(app, "Download Error", step.unknown_failure);
    else if (known->report_title)
        report_failure(app, known->report_title, known->text);
    else
        show_error(app, known->text + user_message_of(error));
}

void run_in_row(App& app, const std::string& ver, const DownloadStep& step, const StepBody& body)
{
    auto& manifests = app.game_manager().manifest();
    const auto row = manifests.create_download_progress_callback(step.title);
    try {
        const auto layout = layout_for(app, ver);
        const auto document = manifests.get_cached_version_manifest(ver);
        if (!document)
            Q_EMIT downloads(app).failed(row.task_id, "Version manifest is unavailable.");
        else if (body(*document, layout, row))
            Q_EMIT downloads(app).finished(row.task_id);
    } catch (const std::exception&) {
        explain_failure(app, step, row);
    }
}

} // namespace

void print(const App& app, std::string_view text)
{
    Q_EMIT downloads(app).log(to_qt(text));
}

void report_failure(const App& app, const char* title, const char* message, std::string_view access_token)
{
    this_worker::throw_if_stopped();
    Q_EMIT app.widget_manager().signal.show_and_print_error_message(
        {.title = title, .message = message, .error = to_qt(conceal_token(error_report(), access_token))});
}

GameLayout layout_for(const App& app, const std::string& ver)
{
    if (!is_plain_name(ver))
        throw UnsafePathError("Invalid version ID: " + ver);
    return {fs::absolute(app.work_dir())};
}

std::optional<QString> fetch_version_data(App& app, const std::string& ver)
{
    try {
        const auto document = app.game_manager().manifest().get_cached_version_manifest(ver);
        if (!document)
            return {};
        const auto part = find_useful_part_in_specific_version_manifest(*document);
        return to_qt(fmt::format("Arguments: {}\n\n\nAsset: {}\n\n\nDownloads: {}\n\n\nJava Version: {}\n\n\n"
                                 "Libraries: {}\n\n\nMain Class: {}\n\n\nExtra:\nminecraftArguments: {}\n",
                                 display_text(part.arguments), display_text(part.asset_index),
                                 display_text(part.downloads), display_text(part.java_version),
                                 display_text(part.libraries), part.main_class,
                                 part.legacy_game_args.value_or("None")));
    } catch (const std::exception&) {
        report_failure(app, "Test Error", "Failed to run test.");
        return {};
    }
}

void download_client(App& app, const std::string& ver)
{
    const DownloadStep step{fmt::format("Downloading {} client", ver), CLIENT_FAILURES,
                            "Unable to download client, an unexpected error occurred."};
    run_in_row(app, ver, step, [&](const Json& document, const GameLayout& layout, const DownloadTask& row) {
        download_core_file(document, layout.client_jar(ver), {.progress_callback = row.callback});
        print(app, fmt::format("Downloaded {} client to {}", ver, layout.client_jar(ver)));
        return true;
    });
}

void download_libraries(App& app, const std::string& ver)
{
    const DownloadStep step{"Downloading libraries for version " + ver, LIBRARY_FAILURES,
                            "Unable to collect library artifacts. An unknown error occurred."};
    run_in_row(app, ver, step, [&](const Json& document, const GameLayout& layout, const DownloadTask& row) {
        fs::create_directories(layout.libraries_dir());
        fs::create_directories(layout.natives_dir(ver));
        download_full_libraries(document, layout.libraries_dir(), layout.natives_dir(ver),
                                {.progress_callback = row.callback,
                                 .redownload_callback = std::bind_front(redownload_files, std::ref(app))});
        print(app, "All libraries downloaded successfully.");
        return true;
    });
}

void download_assets(App& app, const std::string& ver)
{
    const DownloadStep step{"Downloading assets for version " + ver, ASSET_FAILURES,
                            "Unable to download assets. An unknown error occurred."};
    run_in_row(app, ver, step, [&](const Json& document, const GameLayout& layout, const DownloadTask& row) {
        const auto fails =
            brackwood::download_assets(document, layout.assets_dir(), layout.root, {.progress_callback = row.callback});
        if (fails.empty()) {
            print(app, "All assets downloaded successfully.");
            return true;
        }
        Q_EMIT downloads(app).failed(row.task_id,
                                     to_qt(fmt::format("{} asset files failed to download.", fails.size())));
        show_warning(app, fmt::format("{} {}", ASSETS_FAILED, ASSETS_ARE_OPTIONAL));
        return false;
    });
}

std::pair<bool, std::vector<FileObject>> redownload_files(App& app, const std::vector<FileObject>& files)
{
    return app.game_manager().game_file().offer_retry(files, true, GameFileManager::AttemptTotal::PendingFiles);
}

} // namespace brackwood::test_steps
