#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/text.hpp"
#include "manager/game/turns.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>

namespace brackwood {

class App;
class ManifestManager;

/// Fetches the document of a custom id, with the SHA-1 that its saved form must have, if any. May throw.
using FetchManifestHandler = std::function<std::pair<Json, std::optional<std::string>>(const std::string& version_id)>;

/// A handler throws this, while handling the reason, for a document that arrived whole and is of no use. Fetching it
/// again would not help, so it ends the call, and the caller tells the player.
struct ManifestRefused : std::runtime_error, std::nested_exception {
    ManifestRefused() : std::runtime_error("The fetched version manifest was refused.") {}
};

/// Decides when a saved document may be used, and what happens when it cannot be refreshed.
class ManifestCache {
public:
    /// Absent for the vendor's list of versions.
    using OptionalId = std::optional<std::string>;

    explicit ManifestCache(ManifestManager& manager);

    // The saved copy while it is fresh; else a new one; else the outdated copy, if the player agrees.
    std::optional<Json> vendor_document(const OptionalId& version_id, std::chrono::seconds max_age);
    std::optional<Json> custom_document(const std::string& version_id, const FetchManifestHandler& handler,
                                        std::chrono::seconds max_age);

    /// The saved copy of any age, which it backs up. Absent when there is none or, after a warning, it is damaged.
    std::optional<Json> read(const OptionalId& version_id, const std::optional<std::string>& sha1 = {}) const;

    /// Throws `UnsafePathError` for an id that leads out of the versions folder.
    fs::path confined_path(const OptionalId& version_id) const;

private:
    bool is_current(const OptionalId& version_id, std::chrono::seconds max_age) const;
    Json refresh_from_vendor(const OptionalId& version_id, const std::optional<Json>& root_manifest) const;
    Json refresh_custom(const std::string& version_id, const FetchManifestHandler& handler) const;
    /// `what` begins the warning when every attempt failed. The vendor's answers that were refused are not asked for
    /// again in this start; a handler, which may answer anew each time, says so itself with `ManifestRefused`.
    std::optional<Json> refresh_or_use_cached(const std::string& what, const OptionalId& version_id,
                                              const std::function<Json()>& refresh, std::optional<Json> cached,
                                              bool from_vendor = false);
    /// Why the answer for `version_id` was refused earlier in this start, if it was.
    std::optional<std::string> refusal_of(const OptionalId& version_id) const;
    std::string remember_refusal(const OptionalId& version_id, const std::string& failure);
    void tell_unavailable(const OptionalId& version_id, const std::string& failure,
                          const std::optional<std::string>& unsaved);
    bool may_use_expired();

    ManifestManager& manager_;
    App& app_;
    Turns turns_;
    std::atomic<bool> told_unreachable_ = false; ///< That nothing could be fetched and nothing was saved.
    mutable std::mutex refusals_mutex_;
    std::map<OptionalId, std::string> refusals_; ///< The answers refused for their size or shape, by document.
};

} // namespace brackwood
