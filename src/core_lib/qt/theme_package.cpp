/*
 * Lists the theme folders under several roots and turns one such folder into a name and a Qt
 * palette. Listing reads no file inside a folder, so a malformed theme is still listed and fails
 * only when it is read. Reading throws `ValueError` for bad contents, and no partly filled theme
 * is returned.
 */
#include "core_lib/qt/theme_package.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/common/toml.hpp"
#include "core_lib/platform/platform.hpp"

namespace brackwood {
namespace {

std::vector<std::string> sorted_folder_names(const fs::path& root)
{
    std::vector<std::string> names;
    std::error_code error;
    // An error ends the walk and keeps the names gathered so far, so a root that does not exist
    // gives an empty list.
    for (fs::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
        if (is_folder(entry->path()))
            names.push_back(entry->path().filename().string());
    }
    std::ranges::sort(names, {},
                      [](const std::string& name) { return get_platform_info().is_windows() ? to_lower(name) : name; });
    return names;
}

} // namespace

std::string read_theme_manifest(const fs::path& path)
{
    const auto manifest = read_toml(path);
    // Only an absent `name` falls back to the folder's name; one that is present but blank is
    // refused below.
    auto name = trim(find_member(manifest, "name") ? text_at(manifest, "name").value_or("")
                                                   : path.parent_path().filename().string());
    if (name.empty())
        throw ValueError("theme name must be a non-empty string");
    return name;
}

Json read_palette(const fs::path& path)
{
    auto colors = member(read_toml(path), "palette");
    if (!colors.is_object())
        throw ValueError("palette must contain a [palette] table");

    // Gathers all the absent keys first, so that one error names them together.
    std::vector<std::string> missing;
    for (const auto& [key, role] : PALETTE_ROLES) {
        if (!find_member(colors, key))
            missing.emplace_back(key);
    }
    std::ranges::sort(missing);
    if (!missing.empty())
        throw ValueError("palette file is missing palette colors: " + join(missing, ", "));
    return colors;
}

QPalette palette_from_colors(const Json& colors)
{
    QPalette palette;
    for (const auto& [key, role] : PALETTE_ROLES) {
        const auto text = text_at(colors, key);
        if (!text)
            throw ValueError(fmt::format("palette color '{}' must be a string", key));
        const auto color = QColor::fromString(to_qt(*text));
        if (!color.isValid())
            throw ValueError(fmt::format("invalid palette color '{}': '{}'", key, *text));
        // Without a colour group, `setColor` sets the role for active, inactive and disabled
        // widgets alike.
        palette.setColor(role, color);
    }
    return palette;
}

std::vector<ThemePackage> find_theme_packages(const std::vector<fs::path>& roots)
{
    std::vector<ThemePackage> packages;
    for (const auto& root : roots) {
        for (const auto& id : sorted_folder_names(root)) {
            // A later root replaces the folder but keeps the place: roots holding a, b and then b,
            // c give a, b, c, with b from the second.
            if (const auto known = std::ranges::find(packages, id, &ThemePackage::id); known != packages.end())
                known->folder = root / id;
            else if (id != SYSTEM_THEME)
                packages.push_back({id, root / id});
        }
    }
    return packages;
}

Theme read_theme(const fs::path& folder)
{
    auto name = read_theme_manifest(folder / "theme.toml");
    return {std::move(name), palette_from_colors(read_palette(folder / "palette.toml"))};
}

} // namespace brackwood
