#pragma once

#include "core_lib/common/disk_room.hpp"
#include "core_lib/common/worker.hpp"
#include "core_lib/qt/picture.hpp"

#include <QObject>

#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace brackwood {

/// The pictures that style sheets name, as Qt is to read them. Qt reads a sheet's pictures itself, again for each
/// widget that it styles, and widgets share one copy only while it stays in the pixmap cache; so each picture passes
/// the launcher's reader once, at no more than the size of the largest screen, and the sheet names instead the PNG file
/// of that, in a folder of the launcher's own that `folder` gives when it is first needed. The copies of one theme are
/// bounded together, and the pixmap cache is made large enough to keep them all, so that every widget shares them.
///
/// A picture that the launcher decodes itself, small as its header shows, is copied at once. Any other waits for the
/// picture's decoder, which the window's thread never does: it is copied off that thread, its sheet names meanwhile
/// the file that its copy will be, and `made` is called on the window's thread with the copies once they are there,
/// for Qt to read the sheets that name them again (`read_sheets_again`).
class StylePictures {
public:
    /// Stands for the copy of one picture until the copies are made: what a sheet names, once for each time.
    using Ticket = std::size_t;
    /// For what is not shown.
    static constexpr Ticket NOTHING = 0;

    /// `budget`: the pixels that all the copies of one theme may decode to together.
    StylePictures(std::function<std::filesystem::path()> folder,
                  std::function<void(const std::vector<std::filesystem::path>& copies)> made,
                  qint64 budget = MAX_PICTURE_PIXELS);
    ~StylePictures();
    StylePictures(const StylePictures&) = delete;
    StylePictures& operator=(const StylePictures&) = delete;

    /// Plans the copy of the picture at `path` from its header alone, which is where the budget and the disk's room are
    /// first asked. A picture past what the theme's others leave of the budget is planned smaller. A file is planned
    /// once for the theme however often it is named, and so is a failure, which the log says once.
    Ticket plan(const std::filesystem::path& path);
    /// Makes the copies planned since: the cheap ones now, the others together off the window's thread.
    void make_planned();
    /// The file to name in place of the picture, which is not there yet while it is `making`; nullopt for one that is
    /// not shown.
    std::optional<std::filesystem::path> copy(Ticket ticket) const;
    /// Whether its copy is still being made, so that `made` will be called.
    bool making(Ticket ticket) const;

    /// Logs why the picture that a sheet names as `name` is not shown, once for the theme.
    void ignore(const std::string& name, std::string_view reason);

    /// For the sheets of another theme: what the copies of the one before took is free again, and those still being
    /// made are given up.
    void begin_theme();

private:
    /// A picture to copy, as the one that makes it takes it.
    struct Planned {
        std::string name; ///< as the sheet gives it, for the log
        std::filesystem::path path;
        QSize size;                      ///< at most
        bool cheap = false;              ///< decoded in this process, as its header shows
        std::filesystem::path file;      ///< where its copy goes
        std::shared_ptr<DiskGrant> room; ///< what its copy may take on the disk, until it is written
    };
    /// The size of the copy as made, or why there is none.
    using Made = std::variant<QSize, std::string>;
    /// A file by its resolved path and what tells it from its replacements there: its number, size and time.
    using Identity = std::tuple<std::string, std::uint64_t, std::uint64_t, std::uint64_t, std::uintmax_t, qint64>;
    using CopyKey = std::pair<Identity, std::pair<int, int>>;
    struct Copy {
        std::filesystem::path path;
        QSize size;
    };
    struct Entry {
        std::optional<std::filesystem::path> copy;
        std::optional<CopyKey> key;     ///< of the copy planned
        std::optional<Planned> planned; ///< until it is made
        bool making = false;
    };

    Entry planned_entry(const std::string& name, const std::filesystem::path& path, const Identity& identity);
    /// The size to decode to, from what the header says, as what the theme's other copies leave allows.
    QSize within_budget(const std::filesystem::path& path, QSize shown);
    /// Encodes and writes the copies, `at_once` side by side; `decode` gives the picture of each by its index.
    static std::vector<Made> make_copies(const std::vector<Planned>& planned,
                                         const std::function<PictureResult(std::size_t)>& decode, int at_once);
    void take_made(Ticket ticket, const Made& made);
    void keep_in_cache() const;

    std::function<std::filesystem::path()> folder_;
    std::function<void(const std::vector<std::filesystem::path>&)> made_;
    const qint64 budget_;
    const int cache_limit_kib_;           ///< the pixmap cache's own, for all that is not a theme's picture
    std::vector<Entry> entries_{Entry{}}; ///< this theme's, by their tickets, `NOTHING` first
    std::map<Identity, Ticket> named_;    ///< this theme's files, by what they are
    std::set<std::string> ignored_;       ///< the names that this theme's log explains
    qint64 held_ = 0;                     ///< the pixels that this theme's copies take, or may once made
    /// Every copy written, by its picture and size, so that a theme applied again reads nothing again.
    std::map<CopyKey, Copy> written_;
    std::size_t files_ = 0;      ///< the copies named so far, which names the next
    std::uint64_t theme_ = 0;    ///< counts the themes begun, so that what one before made lands in no entry
    std::vector<Worker> makers_; ///< this theme's, which copy what waits for the picture's decoder
    QObject context_;            ///< where the makers' results go
};

/// Where the names in one style sheet lead.
struct SheetPlaces {
    std::filesystem::path icon_dir; ///< what `icons:` names lie in, and never leave
    std::filesystem::path folder;   ///< the sheet's own, from which a relative name starts
    std::filesystem::path root;     ///< which a relative name may not leave: a theme's own folder
    /// A sheet that the launcher ships, whose `icons:` are its own pictures: Qt reads them as they stand.
    bool own = false;
};

struct ExpandedSheet {
    QString text;
    /// It names a copy that is still being made, which Qt reads only once it is there and the sheet is read again.
    bool waiting = false;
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
ExpandedSheet expand_style_sheet(const QString& sheet, const SheetPlaces& places, StylePictures& pictures);

/// Has Qt read every sheet in force that names one of `copies` again, with its pictures, now that they are there: the
/// application's and each widget's own, as it stands, whoever set it. Qt reads a sheet's pictures as it styles a widget
/// and keeps the icons that it read (`image`, `qproperty-icon`) until that sheet is set again, so setting it again as
/// it stands shows them and leaves what anybody set since it was installed.
void read_sheets_again(const std::vector<std::filesystem::path>& copies);

} // namespace brackwood
