/*
 * Fetches version and loader lists in the background, and picks types and ids out of a fetched
 * root manifest. Each load method hands its LatestLoad a piece of work and two handlers;
 * fetch_builds is the work for loader builds and chooses the service by loader name. The three
 * kinds of list have separate LatestLoad members, so a new load of one kind does not supersede
 * another.
 */
#include "pages/install/version_loads.hpp"

#include "core_lib/game/mod/forge_like.hpp"
#include "core_lib/game/mod/quilt.hpp"
#include "core_lib/game/mod/rules.hpp"
#include "core_lib/game/version_list.hpp"
#include "manager/app.hpp"
#include "manager/game/game_manager.hpp"

namespace brackwood {
namespace {

std::vector<LoaderBuild> fetch_builds(const std::string& loader_name, const std::string& game_version)
{
    std::vector<LoaderBuild> builds;
    if (is_one_of(loader_name, FORGE_LIKE_LOADERS)) {
        const forge_like::BuildListOptions options{.forge_metadata_url = loader_name == "neoforge"
                                                                             ? forge_like::NEOFORGE_METADATA_URL
                                                                             : forge_like::FORGE_METADATA_URL,
                                                   .loader_name = loader_name};
        // Only the version is filled in, so stable keeps its default of false for Forge-like
        // builds.
        for (auto& id : forge_like::get_version_support_loader_list(game_version, options))
            builds.push_back({std::move(id)});
        return builds;
    }

    const auto records = loader_name == "quilt" ? quilt::get_version_support_loader_list(game_version)
                                                : fabric::get_version_support_loader_list(game_version);
    // A record without a version still yields an entry, with an empty version, and a missing
    // stable flag counts as false.
    for (const auto& record : records)
        builds.push_back({text_at(record, "version").value_or(""), flag_at(record, "stable").value_or(false)});
    return builds;
}

} // namespace

VersionLoads::VersionLoads(App& app, QObject* context)
    : app_(app), root_manifest_(context), profile_versions_(context), builds_(context)
{}

void VersionLoads::load_root_manifest(std::function<void(std::optional<Json>)> on_done, ErrorHandler on_error)
{
    // The manager is looked up here, before the work starts, and captured by reference, so it must
    // outlive the work; this object itself is not captured.
    root_manifest_.start(
        "version-list",
        [&manifests = app_.game_manager().manifest()] { return manifests.get_cached_version_manifest(); },
        std::move(on_done), std::move(on_error));
}

void VersionLoads::load_profile_versions(std::function<void(std::vector<AvailableVersion>)> on_done,
                                         ErrorHandler on_error)
{
    profile_versions_.start(
        "profile-versions",
        [&manifests = app_.game_manager().manifest()] { return manifests.list_available_profile_versions(); },
        std::move(on_done), std::move(on_error));
}

void VersionLoads::load_builds(const std::string& loader_name, const std::string& game_version,
                               std::function<void(std::vector<LoaderBuild>)> on_done, ErrorHandler on_error)
{
    // The names are captured by copy because the work may run after the caller's strings are gone.
    builds_.start(
        "loader-builds", [=] { return fetch_builds(loader_name, game_version); }, std::move(on_done),
        std::move(on_error));
}

std::vector<std::string> version_types_of(const Json& root_manifest)
{
    auto types = texts_of(get_available_version_types(root_manifest));
    std::erase(types, "");
    return types;
}

std::vector<std::string> version_ids_of(const Json& root_manifest, const std::string& type)
{
    std::vector<std::string> ids;
    for (const auto& version : array_at(root_manifest, "versions")) {
        // An entry with no type differs from any requested type, so it is skipped without a
        // warning.
        if (text_at(version, "type") != type)
            continue;
        // A matching entry without a usable id is logged and left out, so the result may be
        // shorter than the number of entries of that type.
        if (auto id = filled_text_at(version, "id"))
            ids.push_back(std::move(*id));
        else
            main_logger.warning("Provided version {} missing ID.", display_text(version));
    }
    return ids;
}

} // namespace brackwood
