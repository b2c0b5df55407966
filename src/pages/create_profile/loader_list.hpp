#pragma once

#include "core_lib/i18n.hpp"

#include <array>
#include <string_view>

namespace brackwood {

/// One entry of the Create Profile page's drop-down of mod loaders.
struct LoaderRow {
    const char* key;
    const char* icon;             ///< In the icon folder.
    std::string_view loader_name; ///< Empty for the plain game.

    bool is_vanilla() const { return loader_name.empty(); }
};

inline constexpr std::array<LoaderRow, 5> LOADER_LIST{{
    {tr_key("Don't Install"), "vanilla.png", ""},
    {"Fabric", "modLoader/fabric.png", "fabric"},
    {"NeoForge", "modLoader/neoforged.ico", "neoforge"},
    {"Forge", "modLoader/forge.png", "forge"},
    {"Quilt", "modLoader/quilt.png", "quilt"},
}};

} // namespace brackwood
