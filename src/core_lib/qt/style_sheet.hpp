#pragma once

#include "core_lib/qt/picture.hpp"

#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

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

    /// The file to name in place of the picture at `path`. A picture past what the theme's others leave of the budget
    /// is copied smaller. Nullopt for one that is not shown, which the log says why, once for the theme. A file is read
    /// once for the theme however often it is named, and so is a failure.
    std::optional<std::filesystem::path> copy_of(const std::filesystem::path& path);

    /// Logs why the picture that a sheet names as `name` is not shown, once for the theme.
    void ignore(const std::string& name, std::string_view reason);

    /// For the sheets of another theme: what the copies of the one before took is free again.
    void begin_theme();

private:
    /// A file by its resolved path and what tells it from its replacements there: its number, size and time.
    using Identity = std::tuple<std::string, std::uint64_t, std::uint64_t, std::uint64_t, std::uintmax_t, qint64>;
    struct Copy {
        std::filesystem::path path;
        QSize size;
    };

    std::filesystem::path first_copy(const std::filesystem::path& path, const Identity& identity);
    /// The size to decode to, from what the header says, as what the theme's other copies leave allows.
    QSize within_budget(const std::filesystem::path& path, QSize shown);
    void keep_in_cache() const;

    std::function<std::filesystem::path()> folder_;
    const qint64 budget_;
    const int cache_limit_kib_; ///< the pixmap cache's own, for all that is not a theme's picture
    std::map<Identity, std::optional<std::filesystem::path>> named_; ///< this theme's copies, and its failures
    std::set<std::string> ignored_;                                  ///< the names that this theme's log explains
    qint64 held_ = 0;                                                ///< the pixels that this theme's copies take
    /// Every copy written, by its picture and size, so that a theme applied again reads nothing again.
    std::map<std::pair<Identity, std::pair<int, int>>, Copy> written_;
};

/// Where the names in one style sheet lead.
struct SheetPlaces {
    std::filesystem::path icon_dir; ///< what `icons:` names lie in, and never leave
    std::filesystem::path folder;   ///< the sheet's own, from which a relative name starts
    std::filesystem::path root;     ///< which a relative name may not leave: a theme's own folder
};

/// Resolves what our style sheets say beyond Qt 6.4's syntax, with the application's present palette:
///
///     palette(placeholder-text)   the colour of secondary text
///     palette(highlight, 15%)     a palette colour at that opacity
///     url(icons:controls/up.png)  a file of the icon folder
///     url(bar.png)                a file beside the sheet
///
/// Every picture that the sheet names, in whatever form Qt would read it, is named as `pictures` has copied it, or
/// not at all; only what is built into the program is left for Qt to read.
QString expand_style_sheet(const QString& sheet, const SheetPlaces& places, StylePictures& pictures);

} // namespace brackwood
