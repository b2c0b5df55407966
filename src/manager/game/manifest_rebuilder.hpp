#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/text.hpp"
#include "manager/game/turns.hpp"

namespace brackwood {

class App;
class ManifestBackup;
class ManifestCache;
class ManifestManager;

/// Brings a missing version document back, if the player agrees: from its backup, or else from the vendor.
class ManifestRebuilder {
public:
    ManifestRebuilder(ManifestManager& manager, const ManifestCache& cache);

    std::optional<Json> rebuild(const std::string& version_id);

private:
    bool confirm(const std::string& version_id, const fs::path& document) const;
    static std::optional<Json> restore_backup(const ManifestBackup& backup, const fs::path& document);
    std::optional<Json> download_again(const std::string& version_id) const;

    ManifestManager& manager_;
    const ManifestCache& cache_;
    App& app_;
    Turns turns_;
};

} // namespace brackwood
