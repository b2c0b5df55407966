#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/text.hpp"

namespace brackwood {

inline constexpr std::string_view SNAPSHOT_ALIAS = "latest-snapshot";

/// A version that a profile may name.
struct AvailableVersion {
    std::string id;
    std::string display_name;
    std::string version_type;
    std::string source; ///< "vanilla" (the aliases too), "modded" or "custom".
    std::optional<std::string> inherits_from;

    bool operator==(const AvailableVersion&) const = default;
};

/// Those of the vendor's list, which may be null, then the aliases, then the others installed. Each id comes once.
std::vector<AvailableVersion> available_versions(const Json& root_manifest, const fs::path& versions_dir);

} // namespace brackwood
