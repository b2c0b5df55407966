#include "manager/game/manifest_cache.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/http.hpp"
#include "core_lib/game/version_info.hpp"
#include "manager/game/game_layout.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/game/manifest_manager.hpp"
#include "manager/game/player.hpp"
#include "manager/game/version_document.hpp"

namespace brackwood {

namespace {

constexpr int REFRESH_ATTEMPTS = 3;

/// The file system's reason in an error or under it, if it has one.
std::optional<std::string> system_reason(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const std::system_error*>(&error))
        return failure->code().message();
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& cause) {
        return system_reason(cause);
    } catch (...) {
        return std::nullopt;
    }
    return std::nullopt;
}

/// Why a document that arrived whole could not be stored, if that is why a refresh failed. Fetching it again would not
/// make room on a full disk, so it ends the attempts, and the player is told the system's reason rather than of a
/// failed fetch. The save reports a folder that it cannot create as the file system's own error, and a file that it
/// cannot write under its own.
std::optional<std::string> unsaved_reason(const std::exception& error)
{
    const bool is_unsaved =
        dynamic_cast<const VersionManifestSaveException*>(&error) || dynamic_cast<const std::system_error*>(&error);
    return is_unsaved ? system_reason(error) : std::nullopt;
}

/// Whether a refresh failed on an answer that came whole and was refused for its size or its shape. Asking again in
/// the same start would bring the same answer, where a time-out or a lost connection may be gone at the next try.
bool is_refused_answer(const std::exception& error)
{
    const auto* transfer = find_cause<HttpError>(error);
    return transfer ? transfer->too_large : find_cause<ValueError>(error) != nullptr;
}

} // namespace

ManifestCache::ManifestCache(ManifestManager& manager) : manager_(manager), app_(manager.app()) {}

std::optional<Json> ManifestCache::vendor_document(const OptionalId& version_id, std::chrono::seconds max_age)
{
    std::optional<Json> root_manifest;
    std::optional<std::string> sha1;
    if (version_id) {
        root_manifest = manager_.get_cached_version_manifest();
        if (!root_manifest)
            return std::nullopt;
        try {
            sha1 = get_specific_version_manifest_url_and_hash(*root_manifest, *version_id).sha1;
        } catch (const LauncherException& error) {
            show_error(app_, error.what());
            return std::nullopt;
        }
    }

    auto cached = read(version_id, sha1);
    if (cached && is_current(version_id, max_age))
        return cached;
    return refresh_or_use_cached(
        "Unable to refresh version manifest", version_id,
        [&] { return refresh_from_vendor(version_id, root_manifest); }, std::move(cached), /*from_vendor=*/true);
}

std::optional<Json> ManifestCache::custom_document(const std::string& version_id, const FetchManifestHandler& handler,
                                                   std::chrono::seconds max_age)
{
    auto cached = read(version_id);
    if (cached && is_current(version_id, max_age))
        return cached;
    return refresh_or_use_cached(
        "Unable to refresh custom manifest " + version_id, version_id,
        [&] { return refresh_custom(version_id, handler); }, std::move(cached));
}

std::optional<Json> ManifestCache::read(const OptionalId& version_id, const std::optional<std::string>& sha1) const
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
            manager_.backup_version_manifest(*version_id, QByteArray::fromStdString(bytes));
        return document;
    } catch (const std::exception& error) {
        app_.logger.warning("Ignoring invalid cached manifest {}: {}",
                            manager_.switch_between_specific_path(version_id), error.what());
        return std::nullopt;
    }
}

fs::path ManifestCache::confined_path(const OptionalId& version_id) const
{
    auto path = manager_.switch_between_specific_path(version_id);
    if (version_id &&
        !(is_plain_name(*version_id) && resolves_inside(GameLayout{app_.game_dir()}.versions_dir(), path)))
        throw UnsafePathError("Version manifest path is outside the versions directory");
    return path;
}

bool ManifestCache::is_current(const OptionalId& version_id, std::chrono::seconds max_age) const
{
    if (manager_.use_expired_manifest)
        return true;
    std::error_code unreadable;
    const auto modified = fs::last_write_time(manager_.switch_between_specific_path(version_id), unreadable);
    // In seconds, as a far date or a huge limit would overflow the clock's own unit.
    const auto seconds = [](fs::file_time_type time) { return std::chrono::duration<double>(time.time_since_epoch()); };
    return !unreadable && seconds(fs::file_time_type::clock::now()) - seconds(modified) < max_age;
}

Json ManifestCache::refresh_from_vendor(const OptionalId& version_id, const std::optional<Json>& root_manifest) const
{
    auto document = fetch_and_save_version_manifest(confined_path(version_id), version_id,
                                                    root_manifest ? &*root_manifest : nullptr);
    require_readable_identity(document);
    if (version_id)
        manager_.backup_version_manifest(*version_id);
    else
        Q_EMIT app_.game_manager().version_list_arrived(); // Whoever fetched it, every list of versions can show it.
    return document;
}

Json ManifestCache::refresh_custom(const std::string& version_id, const FetchManifestHandler& handler) const
{
    auto [document, sha1] = handler(version_id);
    require_readable_identity(document);
    validate_version_manifest(document, version_id);
    save_version_manifest(document, confined_path(version_id), sha1);
    manager_.backup_version_manifest(version_id);
    return std::move(document);
}

std::optional<Json> ManifestCache::refresh_or_use_cached(const std::string& what, const OptionalId& version_id,
                                                         const std::function<Json()>& refresh,
                                                         std::optional<Json> cached, bool from_vendor)
{
    auto refusal = from_vendor ? refusal_of(version_id) : std::nullopt;
    const bool was_refused = refusal.has_value();
    std::string failure = refusal.value_or("");
    std::optional<std::string> unsaved;
    for (int attempt = 0; attempt < REFRESH_ATTEMPTS && !unsaved && !refusal; ++attempt) {
        try {
            auto document = refresh();
            told_unreachable_ = false;
            return document;
        } catch (const ManifestRefused&) {
            throw;
        } catch (const std::exception& error) {
            this_worker::throw_if_stopped();
            failure = error.what();
            unsaved = unsaved_reason(error);
            if (from_vendor && !unsaved && is_refused_answer(error))
                refusal = remember_refusal(version_id, failure);
        }
    }
    // Once, as the attempts mostly fail alike: offline, each of them would say the same.
    if (!was_refused)
        app_.logger.warning("{}: {}", what, failure);
    if (!cached) {
        tell_unavailable(version_id, failure, unsaved);
        return std::nullopt;
    }
    return may_use_expired() ? std::move(cached) : std::nullopt;
}

std::optional<std::string> ManifestCache::refusal_of(const OptionalId& version_id) const
{
    const std::scoped_lock lock(refusals_mutex_);
    const auto found = refusals_.find(version_id);
    return found == refusals_.end() ? std::nullopt : std::optional(found->second);
}

std::string ManifestCache::remember_refusal(const OptionalId& version_id, const std::string& failure)
{
    const std::scoped_lock lock(refusals_mutex_);
    return refusals_.try_emplace(version_id, failure).first->second;
}

void ManifestCache::tell_unavailable(const OptionalId& version_id, const std::string& failure,
                                     const std::optional<std::string>& unsaved)
{
    // Pages look for the list of versions again after every change: the player hears of it once, and again only after
    // the list was had. A version's document is looked for when something needs it, and each time that fails for a
    // reason of its own, which has to be named.
    if (!version_id && told_unreachable_.exchange(true))
        return;
    if (unsaved)
        show_error(app_, app_.tr_text("Unable to save the version manifest: {error}", {{"error", *unsaved}}));
    else if (version_id)
        show_error(app_, app_.tr_text("The version manifest of {version} could not be used: {error}",
                                      {{"version", *version_id}, {"error", failure}}));
    else
        show_error(app_, app_.tr_text("Unable to fetch version manifest and no valid cached manifest is available."));
}

bool ManifestCache::may_use_expired()
{
    const auto turn = turns_.take();
    if (manager_.use_expired_manifest)
        return true;

    const auto question = std::make_shared<AskForRequest>(
        app_.tr_text("Manifest Manager"),
        app_.tr_text("Unable to fetch the latest manifest. Use the validated cached data until the launcher is "
                     "restarted? The version list may be outdated."));
    question->use_plain_text = false;
    if (app_.widget_manager().ask(question, QUESTION_TIMEOUT) != true)
        return false;
    if (!manager_.use_expired_manifest.exchange(true))
        show_warning(
            app_, app_.tr_text("Using cached version manifests until restart. Version information may be outdated."));
    return true;
}

} // namespace brackwood
