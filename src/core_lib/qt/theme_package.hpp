#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/text.hpp"

#include <QPalette>

#include <array>

namespace brackwood {

/// The platform's own palette with the shipped style sheets. No package may have this id.
inline constexpr const char* SYSTEM_THEME = "system";

struct PaletteRole {
    const char* key;
    QPalette::ColorRole role;
};

/// The keys that the table `[palette]` of a package's palette.toml must hold.
inline constexpr std::array<PaletteRole, 13> PALETTE_ROLES{{
    {"window", QPalette::Window},
    {"window_text", QPalette::WindowText},
    {"base", QPalette::Base},
    {"alternate_base", QPalette::AlternateBase},
    {"text", QPalette::Text},
    {"button", QPalette::Button},
    {"button_text", QPalette::ButtonText},
    {"mid", QPalette::Mid},
    {"midlight", QPalette::Midlight},
    {"dark", QPalette::Dark},
    {"highlight", QPalette::Highlight},
    {"highlighted_text", QPalette::HighlightedText},
    {"placeholder_text", QPalette::PlaceholderText},
}};

/// A folder with theme.toml, palette.toml and, optionally, its own `styles`.
struct ThemePackage {
    std::string id;
    fs::path folder;
};

struct Theme {
    std::string name;
    QPalette palette;
};

/// The sub-folders of each root in sorted order. A later root's package takes the place of an earlier one's.
std::vector<ThemePackage> find_theme_packages(const std::vector<fs::path>& roots);

// Each reader throws `ValueError` or `std::system_error`, which says what is wrong with the package.

/// The display name in theme.toml, or else the name of its folder.
std::string read_theme_manifest(const fs::path& path);
/// The table `[palette]` of palette.toml, with any keys beyond the roles'.
Json read_palette(const fs::path& path);
QPalette palette_from_colors(const Json& colors);

Theme read_theme(const fs::path& folder);

} // namespace brackwood
