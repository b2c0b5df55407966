#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

namespace brackwood {

/// The pictures that style sheets name, as Qt is to read them. Qt reads a sheet's pictures itself, again for each
/// widget that it styles, and shares one copy only of a small one; so each picture passes the launcher's reader once,
/// at no more than the size of the largest screen, and the sheet names instead the PNG file of that, in a folder of the
/// launcher's own that `folder` gives when it is first needed.
class StylePictures {
public:
    explicit StylePictures(std::function<std::filesystem::path()> folder);

    /// The file to name in place of the picture at `path`, a regular file. Throws `ValueError` for one that would cost
    /// too much; nullopt for one that cannot be decoded.
    std::optional<std::filesystem::path> copy_of(const std::filesystem::path& path);

private:
    std::function<std::filesystem::path()> folder_;
};

/// Resolves what our style sheets say beyond Qt 6.4's syntax, with the application's present palette:
///
///     palette(placeholder-text)   the colour of secondary text
///     palette(highlight, 15%)     a palette colour at that opacity
///     url(icons:controls/up.png)  a file of the icon folder
///
/// Any other picture is named as `pictures` has copied it; without them, as it is.
QString expand_style_sheet(const QString& sheet, const std::filesystem::path& icon_dir,
                           StylePictures* pictures = nullptr);

} // namespace brackwood
