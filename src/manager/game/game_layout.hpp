/*
 * Builds each path from `root` by joining names and never touches the disk, so a result may name
 * something that does not exist yet. A version's document, jar and natives share the folder of its
 * id, while the backup document lies outside it, under `cache`.
 */
#pragma once

#include "core_lib/common/text.hpp"

namespace brackwood {

/// The places in a game directory. The ids are not tested here.
struct GameLayout {
    fs::path root;

    fs::path versions_dir() const { return root / "versions"; }
    fs::path libraries_dir() const { return root / "libraries"; }
    fs::path assets_dir() const { return root / "assets"; }
    fs::path version_list() const { return versions_dir() / "version_manifest_v2.json"; }

    fs::path document(const std::string& id) const { return versions_dir() / id / (id + ".json"); }
    fs::path backup(const std::string& id) const { return root / "cache" / "version_manifests" / (id + ".json"); }
    fs::path client_jar(const std::string& id) const { return versions_dir() / id / (id + ".jar"); }
    fs::path natives_dir(const std::string& id) const { return versions_dir() / id / "natives"; }
};

} // namespace brackwood
