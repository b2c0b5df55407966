// The cache of ManifestManager: when a saved document may be used, and what happens when it cannot be refreshed.

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/game/version_info.hpp"
#include "manager/game/game_layout.hpp"
#include "manager/game/manifest_manager.hpp"
#include "manager/game/player.hpp"
#include "manager/game/version_document.hpp"

namespace brackwood {

namespace {

constexpr int REFRESH_ATTEMPTS = 3;

} // namespace

fs::path ManifestManager::version_manifest_path() const
{
    return GameLayout{app_.game_dir()}.versions_dir() / "version_manifest_v2.json";
}

fs::path ManifestManager::get_specific_version_manifest_path(const std::string& target_version) const
{
    return GameLayout{app_.game_dir()}.document(target_version);
}

fs::path ManifestManager::switch_between_specific_path(const OptionalId& specified_ver) const
{
    return specified_ver ? get_specific_version_manifest_path(*specified_ver) : version_manifest_path();
}

std::optional<Json> ManifestManager::get_cached_version_manifest(const OptionalId& specified_ver,
                                                                 std::chrono::seconds max_age)
{
    std::optional<Json> root_manifest;
    std::optional<std::string> sha1;
    if (specified_ver) {
        root_manifest = get_cached_version_manifest();
        if (!root_manifest)
            return std::nullopt;
        try {
            sha1 = get_specific_version_manifest_url_and_hash(*root_manifest, *specified_ver).sha1;
        } catch (const LauncherException& error) {
            show_error(app_, error.what());
            return std::nullopt;
        }
    }

    auto cached = read_cached(specified_ver, sha1);
    if (cached && is_current(switch_between_specific_path(specified_ver), max_age))
        return cached;
    return refresh_or_use_cached([&] { return refresh_from_vendor(specified_ver, root_manifest); }, std::move(cached));
}

std::optional<Json> ManifestManager::get_cached_custom_version_manifest(
    const std::string& specified_ver, const FetchManifestHandler& fetch_manifest_handler, std::chrono::seconds max_age)
{
    auto cached = read_cached(specified_ver);
    if (cached && is_current(get_specific_version_manifest_path(specified_ver), max_age))
        return cached;
    return refresh_or_use_cached([&] { return refresh_custom(specified_ver, fetch_manifest_handler); },
                                 std::move(cached));
}

DownloadTask ManifestManager::create_download_progress_callback(const std::string& progress_title)
{
    const auto task_id = to_qt(random_id());
    Q_EMIT downloads(app_).started(task_id, to_qt(progress_title));

    // A plugin may keep the callback for longer than the application lives.
    const auto report = [rows = QPointer(&downloads(app_)), task_id](const std::string& name, double percent) {
        if (rows)
            Q_EMIT rows->progress(task_id, to_qt("Downloading " + name), percent);
    };
    return {throttle_progress(report), task_id};
}

fs::path ManifestManager::confined_path(const OptionalId& version_id) const
{
    auto path = switch_between_specific_path(version_id);
    if (version_id &&
        !(is_plain_name(*version_id) && resolves_inside(GameLayout{app_.game_dir()}.versions_dir(), path)))
        throw UnsafePathError("Version manifest path is outside the versions directory");
    return path;
}

std::optional<Json> ManifestManager::read_cached(const OptionalId& version_id, const std::optional<std::string>& sha1)
{
    try {
        const auto path = confined_path(version_id);
        if (!path_exists(path))
            return std::nullopt;
        const auto bytes = read_file(path);
        if (sha1 && digest_of(bytes) != *sha1)
            throw ValueError("Cached manifest SHA-1 does not match");
        auto document = parse_version_document(bytes, version_id);
        if (version_id)
            backup_version_manifest(*version_id, QByteArray::fromStdString(bytes));
        return document;
    } catch (const std::exception& error) {
        app_.logger.warning("Ignoring invalid cached manifest {}: {}", switch_between_specific_path(version_id),
                            error.what());
        return std::nullopt;
    }
}

bool ManifestManager::is_current(const fs::path& path, std::chrono::seconds max_age) const
{
    if (use_expired_manifest)
        return true;
    std::error_code unreadable;
    const auto modified = fs::last_write_time(path, unreadable);
    // In seconds, as a far date or a huge limit would overflow the clock's own unit.
    const auto seconds = [](fs::file_time_type time) { return std::chrono::duration<double>(time.time_since_epoch()); };
    return !unreadable && seconds(fs::file_time_type::clock::now()) - seconds(modified) < max_age;
}

std::optional<Json> ManifestManager::refresh_from_vendor(const OptionalId& version_id,
                                                         const std::optional<Json>& root_manifest)
{
    try {
        auto document = fetch_and_save_version_manifest(confined_path(version_id), version_id,
                                                        root_manifest ? &*root_manifest : nullptr);
        require_readable_identity(document);
        if (version_id)
            backup_version_manifest(*version_id);
        return document;
    } catch (const std::exception& error) {
        this_worker::throw_if_stopped();
        app_.logger.warning("Unable to refresh version manifest: {}", error.what());
        return std::nullopt;
    }
}

std::optional<Json> ManifestManager::refresh_custom(const std::string& version_id, const FetchManifestHandler& handler)
{
    try {
        auto [document, sha1] = handler(version_id);
        require_readable_identity(document);
        validate_version_manifest(document, version_id);
        save_version_manifest(document, confined_path(version_id), sha1);
        backup_version_manifest(version_id);
        return std::move(document);
    } catch (const ManifestRefused&) {
        throw;
    } catch (const std::exception& error) {
        this_worker::throw_if_stopped();
        app_.logger.warning("Unable to refresh custom manifest {}: {}", version_id, error.what());
        return std::nullopt;
    }
}

std::optional<Json> ManifestManager::refresh_or_use_cached(const std::function<std::optional<Json>()>& refresh,
                                                           std::optional<Json> cached)
{
    for (int attempt = 0; attempt < REFRESH_ATTEMPTS; ++attempt) {
        if (auto document = refresh())
            return document;
    }
    if (!cached) {
        show_error(app_, "Unable to fetch version manifest and no valid cached manifest is available.");
        return std::nullopt;
    }
    return may_use_expired() ? std::move(cached) : std::nullopt;
}

bool ManifestManager::may_use_expired()
{
    const auto turn = take_turn(prompt_lock_);
    if (use_expired_manifest)
        return true;

    const auto question = std::make_shared<AskForRequest>(
        "Manifest Manager", "Unable to fetch the latest manifest. Use the validated cached data until the launcher is "
                            "restarted? The version list may be outdated.");
    question->use_plain_text = false;
    if (app_.widget_manager().ask(question, QUESTION_TIMEOUT) != true)
        return false;
    if (!use_expired_manifest.exchange(true))
        show_warning(app_, "Using cached version manifests until restart. Version information may be outdated.");
    return true;
}

} // namespace brackwood
