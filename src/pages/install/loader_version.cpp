/*
 * Brings a loader build's version document into the manifest manager's cache, once the game
 * version's own document is there. The manager is given a callback that fetches and checks a new
 * document, and whatever it returns is checked again, since a cached copy has not passed through
 * that callback. The caller receives the id and type read from the checked document.
 */
#include "pages/install/loader_version.hpp"

#include "core_lib/game/mod/mod_core.hpp"
#include "core_lib/game/mod/quilt.hpp"
#include "core_lib/log/logger.hpp"
#include "manager/game/manifest_manager.hpp"
#include "pages/install/loader_errors.hpp"

namespace brackwood {
namespace {

using Kind = LoaderVersionError::Kind;

// Every loader name other than "quilt" takes the Fabric branch, so callers must not pass a
// Forge-like loader. The loader's name is written into the document before it is checked or handed
// on.
Json fetch_document(const LoaderChoice& choice)
{
    const Json loader_data{{"version", choice.loader_version}};
    auto document = choice.loader_name == "quilt"
                        ? quilt::get_loader_manifest_from_loader_data(choice.minecraft_version, loader_data)
                        : fabric::get_loader_manifest_from_loader_data(choice.minecraft_version, loader_data);
    document["loader"] = choice.loader_name;
    return document;
}

// Throws unless the document carries the expected id and names the chosen game version as its
// parent; the id is compared first, so a document wrong in both is reported as WrongId.
StoredVersion check_document(const Json& document, const std::string& version_id, const LoaderChoice& choice)
{
    const auto loader = loader_display_name(choice.loader_name);
    const auto parts = find_useful_part_in_mod_version_manifest(document);
    if (parts.id != version_id) {
        main_logger.error("{} manifest ID mismatch: expected {}, got {}", loader, version_id, parts.id);
        throw LoaderVersionError(Kind::WrongId,
                                 fmt::format("Manifest ID mismatch: expected {}, got {}.", version_id, parts.id));
    }
    if (parts.inherits_from != choice.minecraft_version) {
        main_logger.error("{} manifest inherits from {}, not {}", loader, parts.inherits_from,
                          choice.minecraft_version);
        throw LoaderVersionError(Kind::WrongParent,
                                 "The created manifest inherits from an unexpected Minecraft version.");
    }
    return {parts.id, parts.type};
}

} // namespace

StoredVersion store_loader_version(ManifestManager& manifests, const LoaderChoice& choice)
{
    const auto version_id =
        fabric::get_full_version_string(choice.minecraft_version, choice.loader_version, choice.loader_name);
    if (!manifests.get_cached_version_manifest(choice.minecraft_version)) {
        throw LoaderVersionError(Kind::NoGameDocument,
                                 fmt::format("Unable to cache Minecraft {}.", choice.minecraft_version));
    }

    const auto fetch_loader_manifest = [version_id, choice](const std::string&) {
        // The fetch stands outside the try, so its own errors are not turned into ManifestRefused.
        auto fetched = fetch_document(choice);
        try {
            check_document(fetched, version_id, choice);
        } catch (const std::exception&) {
            // Thrown inside the handler so that it captures the check's error, which
            // rethrow_nested below gives back to the caller.
            throw ManifestRefused();
        }
        return std::pair(std::move(fetched), std::optional<std::string>());
    };
    try {
        if (const auto document = manifests.get_cached_custom_version_manifest(version_id, fetch_loader_manifest))
            return check_document(*document, version_id, choice);
    } catch (const ManifestRefused& refusal) {
        refusal.rethrow_nested();
    }
    throw LoaderVersionError(Kind::NoLoaderDocument, fmt::format("Unable to create the {} version manifest.",
                                                                 loader_display_name(choice.loader_name)));
}

} // namespace brackwood
