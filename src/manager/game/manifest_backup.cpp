/*
 * Keeps the exact bytes of one version's document and gives them back once they pass as valid. The
 * constructor settles the path and refuses one outside the game directory, so `store` and `load`
 * need not check it again. Both parse the bytes against the version's id, but `store` throws for
 * bad ones where `load` warns and answers absent.
 */
#include "manager/game/manifest_backup.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/game/version_info.hpp"
#include "core_lib/log/logger.hpp"
#include "manager/game/version_document.hpp"

namespace brackwood {

bool ManifestBackup::is_possible(const std::string& version_id)
{
    return validate_minecraft_version(version_id);
}

// `path_` is built from `version_id_`, which therefore has to stay declared before it.
ManifestBackup::ManifestBackup(const GameLayout& layout, std::string version_id)
    : version_id_(std::move(version_id)), path_(layout.backup(version_id_))
{
    if (!is_possible(version_id_))
        throw ValueError("Invalid version ID: " + version_id_);
    if (!resolves_inside(layout.root, path_))
        throw UnsafePathError("Manifest backup path is outside the launcher directory.");
}

void ManifestBackup::store(const std::string& bytes) const
{
    // Parsed before the write, so that bad bytes never replace a good copy.
    parse_version_document(bytes, version_id_);
    if (!is_file(path_) || read_file(path_) != bytes)
        save_version_manifest(bytes, path_);
}

std::optional<std::string> ManifestBackup::load() const
{
    if (!path_exists(path_))
        return std::nullopt;
    try {
        auto bytes = read_file(path_);
        parse_version_document(bytes, version_id_);
        return bytes;
    } catch (const std::exception& error) {
        main_logger.warning("Ignoring invalid manifest backup {}: {}", path_, error.what());
        return std::nullopt;
    }
}

} // namespace brackwood
