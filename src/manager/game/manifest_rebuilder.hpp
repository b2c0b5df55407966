#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/text.hpp"
#include "manager/game/manifest_backup.hpp"
#include "manager/game/turns.hpp"

namespace brackwood {

class App;
class ManifestCache;
class ManifestManager;

/// Brings a missing version document back, if the player agrees: from its backup, or else from the vendor.
class ManifestRebuilder {
public:
    ManifestRebuilder(ManifestManager& manager, const ManifestCache& cache);

    std::optional<Json> rebuild(const std::string& version_id);

private:
    /// Absent for a version that can have none but is the vendor's; throws for an id that cannot be rebuilt at all.
    std::optional<ManifestBackup> backup_of(const std::string& version_id) const;
    /// Absent, after the cache has told the player why, when the vendor's list cannot be had.
    std::optional<bool> vendor_lists(const std::string& version_id) const;
    bool confirm(const std::string& version_id, const fs::path& document) const;
    static std::optional<Json> restore_backup(const ManifestBackup& backup, const fs::path& document);
    std::optional<Json> download_again(const std::string& version_id) const;

    ManifestManager& manager_;
    const ManifestCache& cache_;
    App& app_;
    Turns turns_;
};

} // namespace brackwood
