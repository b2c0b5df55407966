#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/game/placeholders.hpp"

#include <string>
#include <vector>

namespace brackwood {

/// The `path` of each artifact, in their order.
inline std::vector<std::string> paths_of(const Json& artifacts)
{
    std::vector<std::string> paths;
    for (const auto& artifact : artifacts)
        paths.push_back(text_at(artifact, "path").value_or(""));
    return paths;
}

/// A value for every placeholder that a launch fills, so that whatever a document leaves unfilled stands out.
inline ArgumentMappings filled_mappings()
{
    return {.game_directory = "/game",
            .assets_root = "/assets",
            .game_assets = "/assets/virtual",
            .assets_index_name = "index",
            .auth_access_token = "token",
            .clientid = "client",
            .auth_xuid = "xuid",
            .user_type = "msa",
            .version_type = "release",
            .natives_directory = "/natives",
            .launcher_name = "launcher",
            .launcher_version = "1",
            .classpath = "the class path",
            .resolution = std::pair(854, 480)};
}

} // namespace brackwood
