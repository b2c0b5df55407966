#pragma once

#include "manager/game/game_layout.hpp"

namespace brackwood {

/// The byte-for-byte copy of one version's document, from which a deleted one is rebuilt.
class ManifestBackup {
public:
    /// A few of the vendor's ids hold blanks, and have none.
    static bool is_possible(const std::string& version_id);

    /// Throws `ValueError` when there can be none, or its path would leave the game directory.
    ManifestBackup(const GameLayout& layout, std::string version_id);

    /// Writes only what differs from the copy. Throws for bytes that are no valid document of this version.
    void store(const std::string& bytes) const;

    /// Absent when there is none or, after a warning, when it is damaged.
    std::optional<std::string> load() const;

private:
    std::string version_id_;
    fs::path path_;
};

} // namespace brackwood
