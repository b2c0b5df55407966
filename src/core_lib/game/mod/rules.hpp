#pragma once

#include "core_lib/game/libraryx.hpp"

#include <array>
#include <map>
#include <string>

namespace brackwood {

struct LoaderRules {
    LibraryPreference prefer_library_by;
    std::string maven; ///< The group and artifact of the loader's own library.
};

inline const std::map<std::string, LoaderRules, std::less<>> MOD_LOADER_RULES{
    {"fabric", {PREFER_MOD_LIBRARY, "net.fabricmc:fabric-loader"}},
    {"forge", {PREFER_MOD_LIBRARY, "net.minecraftforge:forge"}},
    {"neoforge", {PREFER_MOD_LIBRARY, "net.neoforged:neoforge"}},
    {"quilt", {PREFER_MOD_LIBRARY, "org.quiltmc:quilt-loader"}},
};

/// The loaders that come as an installer.
inline constexpr std::array<std::string_view, 2> FORGE_LIKE_LOADERS{"forge", "neoforge"};

} // namespace brackwood
