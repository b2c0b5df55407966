#pragma once

#include <QString>

#include <filesystem>

namespace brackwood {

/// Resolves what our style sheets say beyond Qt 6.4's syntax, with the application's present palette:
///
///     palette(placeholder-text)   the colour of secondary text
///     palette(highlight, 15%)     a palette colour at that opacity
///     url(icons:controls/up.png)  a file of the icon folder
QString expand_style_sheet(const QString& sheet, const std::filesystem::path& icon_dir);

} // namespace brackwood
