#pragma once

#include <stdexcept>
#include <string>

namespace brackwood {

class ManifestManager;

/// One build of a loader, for one game version.
struct LoaderChoice {
    std::string loader_name;
    std::string minecraft_version;
    std::string loader_version;
};

class LoaderVersionError : public std::runtime_error {
public:
    enum class Kind { NoGameDocument, NoLoaderDocument, WrongId, WrongParent };

    LoaderVersionError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}

    Kind kind;
};

/// What a profile needs to know of a version.
struct StoredVersion {
    std::string id;
    std::string type;
};

/// Brings the documents of a Fabric or Quilt build and of its game version into the game directory. A document that
/// is not the one asked for is never saved. Blocks.
StoredVersion store_loader_version(ManifestManager& manifests, const LoaderChoice& choice);

} // namespace brackwood
