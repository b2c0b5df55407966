/*
 * Asks a loader metadata service which games it supports and which loader builds it has, and
 * fetches the version document of one build. The usual path is to take a record from the build
 * list and hand it back to the manifest function, which reads its "version" and fills that into
 * the next address. Answers go through a check of their JSON shape before they are used, and this
 * code keeps no state between calls.
 */
#include "core_lib/game/mod/fabric.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/log/logger.hpp"

namespace brackwood::fabric {
namespace {

Json fetch_object(const std::string& url, std::chrono::milliseconds timeout)
{
    auto document = loader_service_json(url, ask_loader_service(url, timeout));
    if (!document.is_object())
        throw VersionManifestFetchException(fmt::format("JSON decode error while fetch from {}: not an object", url));
    return document;
}

} // namespace

std::string get_full_version_string(const std::string& version, const std::string& loader_version,
                                    const std::string& loader_name)
{
    // All three parts are checked before they are joined, so a refused one throws and no id is
    // made. The result puts the loader's version before the game's, the reverse of the parameters.
    for (const auto& id : {version, loader_version, loader_name})
        require_plain_id(id);
    return fmt::format("{}-loader-{}-{}", loader_name, loader_version, version);
}

Json fetch_fabric_versions(const std::string& url, std::chrono::milliseconds timeout)
{
    return fetch_object(url, timeout);
}

VersionSupport is_version_supported_and_stable(const std::string& target_version, const std::string& url,
                                               std::chrono::milliseconds timeout)
{
    const auto versions = fetch_fabric_versions(url, timeout);
    // The first entry with this version settles the answer. A missing "stable" counts as not
    // stable, and a game that is not listed gives false for both.
    for (const auto& game : array_at(versions, "game")) {
        if (text_at(game, "version") == target_version)
            return {.supported = true, .stable = flag_at(game, "stable").value_or(false)};
    }
    return {};
}

std::vector<Json> get_version_support_loader_list(const std::string& target_version,
                                                  const std::string& loader_version_url,
                                                  std::chrono::milliseconds timeout, const std::string& loader_name)
{
    const auto url = fill_address(loader_version_url, {{"game_version", target_version}});
    const auto response = ask_loader_service(url, timeout);
    // These two statuses are tested before the body is read, so that a game unknown to the service
    // is told apart from a service that fails.
    if (response.status == 400 || response.status == 404)
        throw LoaderUnsupportedSpecificVersion(loader_name, target_version);

    const auto entries = loader_service_json(url, response);
    if (!entries.is_array())
        throw VersionManifestFetchException(fmt::format("Invalid loader version list in {}", url));

    std::vector<Json> builds;
    for (const auto& entry : entries) {
        const auto& loader = object_at(entry, "loader");
        // The version later becomes part of an address, so a record without a plain one is logged
        // and skipped; the other builds stay usable.
        if (is_plain_name(text_at(loader, "version").value_or("")))
            builds.push_back(loader);
        else
            core_logger.warning("Found corrupted or unsupported loader manifest");
    }
    // An empty answer and one whose records were all skipped end the same way, so a caller never
    // gets an empty list.
    if (builds.empty())
        throw LoaderUnsupportedSpecificVersion(loader_name, target_version);
    return builds;
}

Json get_loader_manifest_from_loader_data(const std::string& target_version, const Json& loader_data,
                                          const std::string& loader_manifest_url, std::chrono::milliseconds timeout)
{
    const auto loader_version = text_at(loader_data, "version");
    if (!loader_version) {
        throw VersionDataKeyNotFoundException(
            fmt::format("Version key not found in loader manifest {}", display_text(loader_data)));
    }
    return fetch_object(
        fill_address(loader_manifest_url, {{"game_version", target_version}, {"loader_version", *loader_version}}),
        timeout);
}

} // namespace brackwood::fabric
