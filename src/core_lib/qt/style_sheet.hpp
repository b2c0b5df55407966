#pragma once

#include "core_lib/qt/picture.hpp"

#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace brackwood {

/// The pictures that style sheets name, as Qt is to read them. Qt reads a sheet's pictures itself, again for each
/// widget that it styles, and widgets share one copy only while it stays in the pixmap cache; so each picture passes
/// the launcher's reader once, at no more than the size of the largest screen, and the sheet names instead the PNG file
/// of that, in a folder of the launcher's own that `folder` gives when it is first needed. The copies of one theme are
/// bounded together, and the pixmap cache is made large enough to keep them all, so that every widget shares them.
class StylePictures {
public:
    /// `budget`: the pixels that all the copies of one theme may decode to together.
    explicit StylePictures(std::function<std::filesystem::path()> folder, qint64 budget = MAX_PICTURE_PIXELS);

    /// The file to name in place of the picture at `path`, a regular file. A picture past what the theme's others
    /// leave of the budget is copied smaller. Throws `ValueError` for one that would cost too much, or for which too
    /// little is left; nullopt for one that cannot be decoded.
    std::optional<std::filesystem::path> copy_of(const std::filesystem::path& path);

    /// For the sheets of another theme: what the copies of the one before took is free again.
    void begin_theme();

private:
    /// `copy`, of `size`, or a smaller one, as what the theme's other copies leave allows.
    std::filesystem::path within_budget(const std::filesystem::path& path, const std::string& digest,
                                        const std::filesystem::path& copy, QSize size);
    void keep_in_cache() const;

    std::function<std::filesystem::path()> folder_;
    const qint64 budget_;
    const int cache_limit_kib_; ///< the pixmap cache's own, for all that is not a theme's picture
    std::map<std::string, std::filesystem::path> named_; ///< this theme's copies, by their picture's digest
    qint64 held_ = 0;                                    ///< and the pixels that they decode to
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
