#include "core_lib/qt/style_sheet.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/pool.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/i18n.hpp"
#include "core_lib/log/logger.hpp"
#include "core_lib/platform/platform.hpp"
#include "core_lib/qt/async.hpp"
#include "core_lib/qt/picture.hpp"
#include "core_lib/qt/picture_decoder.hpp"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QMetaEnum>
#include <QPalette>
#include <QPixmapCache>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <QXmlStreamReader>

#include <cmath>
#include <numeric>

namespace brackwood {
namespace {

/// Reads "placeholder-text" as `PlaceholderText`.
std::optional<QPalette::ColorRole> role_named(QString name)
{
    name.remove('-');
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        if (name.compare(roles.valueToKey(role), Qt::CaseInsensitive) == 0)
            return static_cast<QPalette::ColorRole>(role);
    }
    return std::nullopt;
}

QString expanded_color(const QRegularExpressionMatch& match)
{
    const auto role = role_named(match.captured("role"));
    const bool translucent = match.hasCaptured("opacity");
    if (!role || (!translucent && role != QPalette::PlaceholderText))
        return match.captured();
    const QColor color = QApplication::palette().color(QPalette::Active, *role);
    const int opacity = translucent ? std::min(match.captured("opacity").toInt(), 100) : 100;
    return to_qt(
        fmt::format("rgba({}, {}, {}, {})", color.red(), color.green(), color.blue(), color.alpha() * opacity / 100));
}

/// The name as Qt's reader of style sheets takes it: a backslash and up to six hexadecimal digits stand for that
/// character, and one before anything else for that thing, so `fi\66o` and `f\ifo` both name `fifo`. Qt takes no
/// blank after the digits. A backslash before the end of a line continues a quoted name on the next.
QString unescaped(QStringView written)
{
    constexpr qsizetype MOST_DIGITS = 6;
    QString name;
    for (qsizetype at = 0; at < written.size(); ++at) {
        if (written[at] != '\\') {
            name += written[at];
            continue;
        }
        qsizetype digits = 0;
        while (digits < MOST_DIGITS && at + 1 + digits < written.size() && isxdigit(written[at + 1 + digits].unicode()))
            ++digits;
        if (digits == 0) {
            if (at + 1 < written.size() && written[at + 1] != '\n')
                name += written[at + 1];
            ++at;
            continue;
        }
        const auto code = written.sliced(at + 1, digits).toUInt(nullptr, 16);
        name += code > 0 && code <= 0x10FFFF ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1)
                                             : QString(QChar::ReplacementCharacter);
        at += digits;
    }
    return name;
}

QString quoted_url(const QString& name)
{
    return "url(\"" + QString(name).replace('\\', "\\\\").replace('"', "\\\"") + "\")";
}

constexpr QStringView NO_PICTURE = u"url(\"\")";

/// As a sheet names a copy, which is how one that names it is found again.
QString url_of_copy(const fs::path& copy)
{
    return quoted_url(to_qt(posix_path(copy)));
}

bool is_blank(QChar character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\f';
}

bool is_name_start(QChar character)
{
    return character.unicode() >= 0x80 || character == '_' || (character >= 'a' && character <= 'z') ||
           (character >= 'A' && character <= 'Z');
}

bool is_name_character(QChar character)
{
    return is_name_start(character) || character == '-' || (character >= '0' && character <= '9');
}

/// A sheet as Qt's scanner reads it, so closely that every name of a file that Qt would see is seen here too: where the
/// two could differ, this takes the more for a name, never the less.
class SheetExpansion {
public:
    SheetExpansion(const QString& sheet, const SheetPlaces& places, StylePictures& pictures)
        : sheet_(sheet), places_(places), pictures_(pictures)
    {}

    ExpandedSheet expanded()
    {
        while (at_ < sheet_.size()) {
            const QChar character = sheet_[at_];
            if (character == '/' && next_is(at_, '*')) {
                at_ = after_comment(at_);
            } else if (character == '"' || character == '\'') {
                // A string that is never closed on its line is no string to Qt, which reads on after its quote.
                at_ = after_string(at_).value_or(at_ + 1);
            } else if (starts_name(at_)) {
                read_name();
            } else {
                at_ = character == '\\' ? std::min(at_ + 2, sheet_.size()) : at_ + 1;
            }
        }
        pictures_.make_planned();
        const QString kept = expanded_ + sheet_.sliced(copied_);
        ExpandedSheet result;
        qsizetype copied = 0;
        for (const auto& [at, ticket] : pictures_at_) {
            result.text += QStringView(kept).sliced(copied, at - copied);
            const auto copy = pictures_.copy(ticket);
            result.text += copy ? url_of_copy(*copy) : NO_PICTURE.toString();
            result.waiting = result.waiting || pictures_.making(ticket);
            copied = at;
        }
        result.text += QStringView(kept).sliced(copied);
        // Qt reads an application's sheet that starts so from the file that it names.
        if (result.text.startsWith("file:"))
            result.text.prepend('\n');
        return result;
    }

private:
    bool next_is(qsizetype at, QChar character) const { return at + 1 < sheet_.size() && sheet_[at + 1] == character; }

    bool starts_escape(qsizetype at) const
    {
        return sheet_[at] == '\\' && at + 1 < sheet_.size() && sheet_[at + 1] != '\n';
    }

    bool starts_name(qsizetype at) const
    {
        if (sheet_[at] == '-' && at + 1 < sheet_.size())
            ++at;
        return is_name_start(sheet_[at]) || starts_escape(at);
    }

    qsizetype after_comment(qsizetype at) const
    {
        const auto end = sheet_.indexOf(u"*/", at + 2);
        return end < 0 ? sheet_.size() : end + 2;
    }

    /// After its closing quote; nullopt where a line or the sheet ends first.
    std::optional<qsizetype> after_string(qsizetype at) const
    {
        const QChar quote = sheet_[at];
        for (++at; at < sheet_.size(); ++at) {
            const QChar character = sheet_[at];
            if (character == quote)
                return at + 1;
            if (character == '\\')
                ++at;
            else if (character == '\n' || character == '\r' || character == '\f')
                return std::nullopt;
        }
        return std::nullopt;
    }

    /// Qt takes the blank that may end an escape's digits as part of the name.
    qsizetype after_escape(qsizetype at) const
    {
        qsizetype end = at + 1;
        while (end < sheet_.size() && end - at <= 6 && isxdigit(sheet_[end].unicode()))
            ++end;
        if (end == at + 1)
            return at + 2;
        return end < sheet_.size() && is_blank(sheet_[end]) ? end + 1 : end;
    }

    qsizetype after_name(qsizetype at) const
    {
        while (at < sheet_.size()) {
            if (starts_escape(at))
                at = after_escape(at);
            else if (is_name_character(sheet_[at]))
                ++at;
            else
                break;
        }
        return at;
    }

    /// Up to the `;` that ends the declaration, past it, or up to the `}` that ends its block.
    qsizetype after_declaration(qsizetype at) const
    {
        while (at < sheet_.size() && sheet_[at] != '}') {
            if (sheet_[at] == ';')
                return at + 1;
            if (sheet_[at] == '/' && next_is(at, '*'))
                at = after_comment(at);
            else if (sheet_[at] == '"' || sheet_[at] == '\'')
                at = after_string(at).value_or(at + 1);
            else
                at += sheet_[at] == '\\' ? 2 : 1;
        }
        return std::min(at, sheet_.size());
    }

    void replace(qsizetype from, qsizetype to, const QString& with)
    {
        expanded_ += QStringView(sheet_).sliced(copied_, from - copied_);
        expanded_ += with;
        copied_ = to;
        at_ = to;
    }

    void read_name()
    {
        const qsizetype start = at_;
        const qsizetype end = after_name(start);
        const QStringView written = QStringView(sheet_).sliced(start, end - start);
        at_ = end;
        if (end < sheet_.size() && sheet_[end] == '(') {
            if (is_url(written))
                expand_url(start, end + 1);
            else if (written == u"palette")
                expand_color(start);
        } else if (unescaped(written).startsWith("qproperty-", Qt::CaseInsensitive)) {
            keep_property_without_text(start, end);
        }
    }

    /// A sheet may set any property of a widget, and a text there can be a label's rich text that names a picture, or
    /// a style sheet of its own; a theme has no text to give. Taken wherever it stands, since Qt, which reads a
    /// widget's sheet of declarations alone as a rule for every widget, may find a declaration in what follows a broken
    /// one.
    void keep_property_without_text(qsizetype start, qsizetype name_end)
    {
        const qsizetype end = after_declaration(name_end);
        if (!gives_text(name_end, end))
            return;
        core_logger.warning("Ignoring the declaration \"{}\" of a style sheet: a theme may give a property no text",
                            to_std(QStringView(sheet_).sliced(start, end - start).toString().simplified()));
        replace(start, end, {});
    }

    /// Whether what lies between `from` and `to` holds a quote or an escape outside the names of pictures, which reach
    /// Qt as the names of their copies in whatever form they are written, and so give no text of the theme's.
    bool gives_text(qsizetype from, qsizetype to) const
    {
        for (qsizetype at = from; at < to;) {
            if (!starts_name(at)) {
                if (sheet_[at] == '"' || sheet_[at] == '\'' || sheet_[at] == '\\')
                    return true;
                ++at;
                continue;
            }
            const qsizetype end = after_name(at);
            const QStringView written = QStringView(sheet_).sliced(at, end - at);
            if (end < to && sheet_[end] == '(' && is_url(written)) {
                const auto url = read_url(end + 1, to);
                if (!url)
                    return true;
                at = url->end;
            } else if (written.contains('\\')) {
                return true;
            } else {
                at = end;
            }
        }
        return false;
    }

    void expand_color(qsizetype start)
    {
        static const QRegularExpression color(R"(palette\((?<role>[a-z-]+)(?:,\s*(?<opacity>\d+)%)?\))");
        const auto match =
            color.match(sheet_, start, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (match.hasMatch())
            replace(start, match.capturedEnd(), expanded_color(match));
    }

    static bool is_url(QStringView written)
    {
        // Whether or not Qt takes the blank after an escape's digits as part of the name.
        const QString name = unescaped(written);
        return name == u"url" || QString(name).remove(' ') == u"url";
    }

    struct Url {
        QString written; ///< the name as the sheet gives it, escapes and all
        qsizetype end;   ///< just after its `)`
    };

    /// What a `url(`, whose bracket is just before `open`, names; nullopt where it is not closed before `limit`.
    std::optional<Url> read_url(qsizetype open, qsizetype limit) const
    {
        qsizetype at = open;
        while (at < limit && is_blank(sheet_[at]))
            ++at;
        std::optional<QString> written;
        if (at < limit && (sheet_[at] == '"' || sheet_[at] == '\'')) {
            if (const auto end = after_string(at); end && *end <= limit) {
                written = sheet_.sliced(at + 1, *end - at - 2);
                at = *end;
                while (at < limit && is_blank(sheet_[at]))
                    ++at;
            }
        } else {
            const qsizetype from = at;
            while (at < limit && sheet_[at] != ')')
                at += sheet_[at] == '\\' ? 2 : 1;
            written = sheet_.sliced(from, std::min(at, limit) - from).trimmed();
        }
        if (!written || at >= limit || sheet_[at] != ')')
            return std::nullopt;
        return Url{.written = *written, .end = at + 1};
    }

    /// Reads from `url(`, whose bracket is just before `open`, to just after its `)`, and names the copy in place of
    /// what it named.
    void expand_url(qsizetype start, qsizetype open)
    {
        const auto url = read_url(open, sheet_.size());
        if (!url) {
            // Qt would read on to a bracket as a function's text; what that names is not known, so it is named nowhere.
            const auto close = sheet_.indexOf(')', open);
            constexpr qsizetype SHOWN = 40;
            pictures_.ignore(to_std(sheet_.sliced(start, std::min(SHOWN, sheet_.size() - start))),
                             "its url( is never closed");
            replace(start, close < 0 ? sheet_.size() : close + 1, NO_PICTURE.toString());
            return;
        }
        name_picture(start, url->end, unescaped(url->written));
    }

    /// Its copy is named once all the sheet's pictures are planned, so that they are made together.
    void name_picture(qsizetype start, qsizetype end, const QString& named)
    {
        replace(start, end, {});
        // Built into the program.
        if (named.startsWith(':') || named.startsWith("qrc:")) {
            expanded_ += quoted_url(named);
            return;
        }
        const auto path = named.isEmpty() ? std::nullopt : resolved(to_std(named));
        if (path && places_.own && named.startsWith("icons:") && is_file(*path)) {
            expanded_ += quoted_url(to_qt(posix_path(*path)));
            return;
        }
        pictures_at_.emplace_back(expanded_.size(), path ? pictures_.plan(*path) : StylePictures::NOTHING);
    }

    /// Where a name leads: an `icons:` name into the icon folder, a relative one from the sheet's folder, never out of
    /// either, once the links are followed.
    std::optional<fs::path> resolved(const std::string& name)
    {
        if (name.starts_with("icons:")) {
            // As Qt's own search paths take it, `icons:/up.png` is `icons:up.png`.
            auto inside = std::string_view(name).substr(std::string_view("icons:").size());
            while (inside.starts_with('/') || inside.starts_with('\\'))
                inside.remove_prefix(1);
            return inside_of(places_.icon_dir, inside, name, "it lies outside the icon folder");
        }
        if (fs::path(name).is_absolute())
            return fs::path(name);
        const auto folder = places_.folder.lexically_relative(places_.root).generic_string();
        const auto joined = folder.empty() || folder == "." ? name : folder + "/" + name;
        return inside_of(places_.root, joined, name, "a relative name may not leave the folder of its theme");
    }

    std::optional<fs::path> inside_of(const fs::path& folder, std::string_view name, const std::string& written,
                                      std::string_view outside)
    {
        if (folder.empty()) {
            pictures_.ignore(written, "it is not named from a folder");
            return std::nullopt;
        }
        const auto path = try_confine(folder, name);
        if (path && resolves_inside(folder, *path))
            return path;
        pictures_.ignore(written, outside);
        return std::nullopt;
    }

    const QString& sheet_;
    const SheetPlaces& places_;
    StylePictures& pictures_;
    QString expanded_;
    qsizetype copied_ = 0;
    qsizetype at_ = 0;
    std::vector<std::pair<qsizetype, StylePictures::Ticket>> pictures_at_; ///< where in `expanded_` each copy is named
};

qint64 pixels_of(QSize size)
{
    return qint64{size.width()} * size.height();
}

/// A length as a drawing's root gives it, in pixels at the 90 per inch at which Qt draws; absent for a share of a
/// size that is not given, or anything else.
std::optional<double> drawing_length(QStringView text)
{
    static const QRegularExpression length(R"(^\s*([0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*(px|pt|pc|mm|cm|in)?\s*$)");
    static const std::map<QString, double> units{{"", 1},          {"px", 1},        {"pt", 1.25}, {"pc", 15},
                                                 {"mm", 3.543307}, {"cm", 35.43307}, {"in", 90}};
    const auto match = length.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const double value = match.captured(1).toDouble() * units.at(match.captured(2));
    return value > 0 ? std::optional(value) : std::nullopt;
}

/// What a drawing's root element says of its size, read no further than that element: drawing the whole of it is
/// what costs.
QSize drawing_size(const fs::path& path)
{
    QFile file(to_qt(path));
    if (file.size() > MAX_DRAWING_BYTES || !file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement)
        ;
    if (!xml.isStartElement())
        return {};
    // Far past any screen, and short of what a side in whole pixels can hold.
    constexpr double LONGEST_SIDE = 1 << 20;
    const auto side = [&](double length) { return static_cast<int>(std::ceil(std::min(length, LONGEST_SIDE))); };
    const auto attributes = xml.attributes();
    const auto width = drawing_length(attributes.value("width"));
    const auto height = drawing_length(attributes.value("height"));
    if (width && height)
        return {side(*width), side(*height)};
    const auto box = attributes.value("viewBox").toString().split(QRegularExpression(R"([\s,]+)"), Qt::SkipEmptyParts);
    if (box.size() == 4 && box[2].toDouble() > 0 && box[3].toDouble() > 0)
        return {side(box[2].toDouble()), side(box[3].toDouble())};
    return {};
}

struct Header {
    QSize size;         ///< invalid where the header says nothing
    bool cheap = false; ///< decoded in this process
};

/// What the picture's header says that it decodes to, before any of it is decoded.
Header header_of(const fs::path& path)
{
    QImageReader reader(to_qt(path));
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format == "svg" || format == "svgz")
        return {.size = drawing_size(path)};
    return {.size = reader.size(), .cheap = decodes_cheaply(reader)};
}

/// Encoded side by side, each holding its picture and its file at once.
constexpr int MOST_ENCODED_AT_ONCE = 4;
/// So few that they are made on the calling thread alone: threads of their own would each keep their memory for the
/// rest of the run, for what takes a few milliseconds.
constexpr qint64 FEW_PIXELS_ALONE = 1'000'000;

/// Quick to write rather than small: a copy lasts only as long as the launcher, and the smallest takes four times as
/// long to make, which a theme of many photos would wait for before its window shows.
std::string copy_file_of(const QImage& picture)
{
    constexpr int QUICK_COMPRESSION = 80;
    QBuffer png;
    if (!png.open(QIODevice::WriteOnly) || !picture.save(&png, "PNG", QUICK_COMPRESSION))
        throw ValueError(tr_key("Unable to encode the picture."));
    return png.data().toStdString();
}

/// A transparent pixel: what a sheet shows where a copy is still being made.
const std::string& stand_in_file()
{
    static const std::string file = [] {
        QImage pixel(1, 1, QImage::Format_ARGB32);
        pixel.fill(Qt::transparent);
        return copy_file_of(pixel);
    }();
    return file;
}

/// The most that the copy of a picture of that size can take: its pixels as they stand, each row with the byte that
/// says how it is filtered, what compression adds to what it cannot shrink, and the file's own chunks.
std::uint64_t most_copy_bytes(QSize size)
{
    constexpr std::uint64_t BYTES_PER_PIXEL = 4;
    constexpr std::uint64_t CHUNKS = 4096;
    const std::uint64_t rows = (BYTES_PER_PIXEL * static_cast<std::uint64_t>(size.width()) + 1) * size.height();
    return rows + rows / 1000 + CHUNKS;
}

/// No picture that a sheet names is shown larger than a screen.
QSize shown_size(QSize size)
{
    const QSize screen = largest_screen();
    if (!size.isValid() || size.isEmpty())
        return screen;
    if (size.width() <= screen.width() && size.height() <= screen.height())
        return size;
    return size.scaled(screen, Qt::KeepAspectRatio).expandedTo({1, 1});
}

} // namespace

StylePictures::StylePictures(std::function<fs::path()> folder, std::function<void(const std::vector<fs::path>&)> made,
                             qint64 budget)
    : folder_(std::move(folder)), made_(std::move(made)), budget_(budget), cache_limit_kib_(QPixmapCache::cacheLimit())
{}

StylePictures::~StylePictures()
{
    for (const auto& maker : makers_)
        maker.request_stop();
}

StylePictures::Ticket StylePictures::plan(const fs::path& path)
{
    const std::string name = path.string();
    std::error_code error;
    const auto resolved = fs::canonical(path, error);
    if (error) {
        ignore(name, "it cannot be read: " + error.message());
        return NOTHING;
    }
    const auto file = is_file(resolved) ? file_identity(resolved) : std::nullopt;
    const auto size = fs::file_size(resolved, error);
    const auto modified = error ? fs::file_time_type() : fs::last_write_time(resolved, error);
    if (!file || error) {
        ignore(name, "it is not a regular file that can be read");
        return NOTHING;
    }
    const Identity identity{resolved.string(), file->volume, file->file,
                            file->born,        size,         modified.time_since_epoch().count()};
    if (const auto named = named_.find(identity); named != named_.end())
        return named->second;
    const Ticket ticket = entries_.size();
    entries_.push_back(planned_entry(name, resolved, identity));
    named_.emplace(identity, ticket);
    return ticket;
}

void StylePictures::make_planned()
{
    std::vector<Ticket> cheap;
    std::vector<Ticket> costly;
    for (Ticket ticket = NOTHING + 1; ticket < entries_.size(); ++ticket) {
        if (const auto& planned = entries_[ticket].planned; planned && !entries_[ticket].making)
            (planned->cheap ? cheap : costly).push_back(ticket);
    }
    const auto planned_of = [this](const std::vector<Ticket>& tickets) {
        std::vector<Planned> planned;
        for (const Ticket ticket : tickets)
            planned.push_back(*entries_[ticket].planned);
        return planned;
    };
    if (!cheap.empty()) {
        const auto planned = planned_of(cheap);
        const qint64 pixels = std::transform_reduce(planned.begin(), planned.end(), qint64{0}, std::plus<>(),
                                                    [](const Planned& picture) { return pixels_of(picture.size); });
        const auto made = make_copies(
            planned,
            [&](std::size_t index) {
                // Never by the decoder's process, even should the file have become another since its header was read.
                return read_picture_here({.source = planned[index].path, .options = {.fit = planned[index].size}})
                    .value_or(PictureResult{.refused = "it changed while it was read"});
            },
            pixels <= FEW_PIXELS_ALONE ? 1 : std::min(core_count(), MOST_ENCODED_AT_ONCE));
        for (std::size_t index = 0; index < cheap.size(); ++index)
            take_made(cheap[index], made[index]);
    }
    if (!costly.empty()) {
        for (const Ticket ticket : costly) {
            // Named at once where it will be. A transparent pixel stands there meanwhile, which Qt reads without the
            // warning that it gives of a missing file each time that it styles a widget.
            Entry& entry = entries_[ticket];
            try {
                replace_file(entry.planned->file, stand_in_file(), {.sync = false});
            } catch (const std::exception&) {
                // Then Qt only warns until the copy is there.
            }
            entry.copy = entry.planned->file;
            entry.making = true;
        }
        std::erase_if(makers_, [](const Worker& maker) { return !maker.is_running(); });
        makers_.push_back(run_async(
            &context_, "Theme pictures",
            [planned = planned_of(costly)] {
                std::vector<PictureRequest> requests;
                for (const auto& picture : planned)
                    requests.push_back({.source = picture.path, .options = {.fit = picture.size}});
                // One decoder for them all; each is handed back no larger than planned, whatever the header said.
                auto decoded = read_pictures(requests);
                this_worker::throw_if_stopped();
                return make_copies(
                    planned, [&](std::size_t index) { return std::exchange(decoded[index], {}); },
                    std::min(core_count(), MOST_ENCODED_AT_ONCE));
            },
            [this, theme = theme_, costly](const std::vector<Made>& made) {
                if (theme != theme_)
                    return;
                std::vector<fs::path> copies;
                for (std::size_t index = 0; index < costly.size(); ++index) {
                    take_made(costly[index], made[index]);
                    if (const auto& copy = entries_[costly[index]].copy)
                        copies.push_back(*copy);
                }
                keep_in_cache();
                if (made_)
                    made_(copies);
            }));
    }
    keep_in_cache();
}

std::optional<fs::path> StylePictures::copy(Ticket ticket) const
{
    return entries_.at(ticket).copy;
}

bool StylePictures::making(Ticket ticket) const
{
    return entries_.at(ticket).making;
}

void StylePictures::ignore(const std::string& name, std::string_view reason)
{
    if (ignored_.insert(name).second)
        core_logger.warning("Ignoring the picture {} that a style sheet names: {}", name, reason);
}

void StylePictures::begin_theme()
{
    for (const auto& maker : std::exchange(makers_, {}))
        maker.request_stop();
    ++theme_;
    entries_ = {Entry{}};
    named_.clear();
    ignored_.clear();
    held_ = 0;
    keep_in_cache();
}

StylePictures::Entry StylePictures::planned_entry(const std::string& name, const fs::path& path,
                                                  const Identity& identity)
{
    try {
        // Sized from the header, so that nothing is decoded, let alone written, that the budget would refuse.
        const Header header = header_of(path);
        const QSize size = within_budget(path, shown_size(header.size));
        const CopyKey key{identity, {size.width(), size.height()}};
        if (const auto written = written_.find(key); written != written_.end() && is_plain_file(written->second.path)) {
            held_ += pixels_of(written->second.size);
            return {.copy = written->second.path};
        }
        // The room is held from now until the copy is written, beside the theme's others and whatever else writes.
        const auto folder = folder_();
        auto room = std::make_shared<DiskGrant>(folder, fmt::format("A copy of {}", path));
        room->take(most_copy_bytes(size));
        held_ += pixels_of(size);
        return {.key = key,
                .planned = Planned{.name = name,
                                   .path = path,
                                   .size = size,
                                   .cheap = header.cheap,
                                   .file = folder / fmt::format("{}.png", files_++),
                                   .room = std::move(room)}};
    } catch (const std::exception& failure) {
        ignore(name, failure.what());
        return {};
    }
}

std::vector<StylePictures::Made> StylePictures::make_copies(const std::vector<Planned>& planned,
                                                            const std::function<PictureResult(std::size_t)>& decode,
                                                            int at_once)
{
    std::vector<Made> made(planned.size());
    run_pool(
        planned.size(), at_once,
        [&](std::size_t index) {
            const PictureResult picture = decode(index);
            if (picture.refused)
                throw ValueError(*picture.refused);
            if (picture.image.isNull())
                throw ValueError("it cannot be decoded");
            replace_file(planned[index].file, copy_file_of(picture.image), {.sync = false});
            // On the disk now, which shows it from here on.
            planned[index].room->wrote(planned[index].room->held());
            made[index] = picture.image.size();
        },
        [&](std::size_t index, const std::exception_ptr& error) {
            if (error)
                made[index] = message_of(error);
        });
    return made;
}

void StylePictures::take_made(Ticket ticket, const Made& made)
{
    Entry& entry = entries_[ticket];
    const Planned planned = *std::exchange(entry.planned, std::nullopt);
    entry.making = false;
    held_ -= pixels_of(planned.size);
    if (const auto* failure = std::get_if<std::string>(&made)) {
        entry.copy.reset();
        ignore(planned.name, *failure);
        return;
    }
    const QSize size = std::get<QSize>(made);
    held_ += pixels_of(size);
    entry.copy = planned.file;
    written_.insert_or_assign(*entry.key, Copy{.path = planned.file, .size = size});
}

QSize StylePictures::within_budget(const fs::path& path, QSize shown)
{
    const qint64 pixels = pixels_of(shown);
    const qint64 left = budget_ - held_;
    if (pixels <= left)
        return shown;
    // Below a quarter of its side, it is no longer the picture that the theme meant.
    if (left * 16 < pixels)
        throw ValueError(tr_key("The theme's other pictures already take all the memory that a theme may use."));
    const double scale = std::sqrt(static_cast<double>(left) / static_cast<double>(pixels));
    const QSize smaller(std::max(1, static_cast<int>(shown.width() * scale)),
                        std::max(1, static_cast<int>(shown.height() * scale)));
    core_logger.warning("The picture {} that a style sheet names is shown at {} x {} rather than {} x {}: the "
                        "theme's pictures together may decode to no more than {} pixels",
                        path, smaller.width(), smaller.height(), shown.width(), shown.height(), budget_);
    return smaller;
}

/// Qt shares a picture between the widgets that a sheet styles only while its pixmap cache holds it, and a copy of a 4K
/// screen's size is larger than its whole default of 10 MiB; left out, every widget would decode one of its own.
void StylePictures::keep_in_cache() const
{
    constexpr qint64 BYTES_PER_PIXEL = 4;
    QPixmapCache::setCacheLimit(cache_limit_kib_ + static_cast<int>((held_ * BYTES_PER_PIXEL + 1023) / 1024));
}

ExpandedSheet expand_style_sheet(const QString& sheet, const SheetPlaces& places, StylePictures& pictures)
{
    return SheetExpansion(sheet, places, pictures).expanded();
}

void read_sheets_again(const std::vector<fs::path>& copies)
{
    std::vector<QString> urls;
    for (const auto& copy : copies)
        urls.push_back(url_of_copy(copy));
    const auto names_one = [&](const QString& sheet) {
        return std::ranges::any_of(urls, [&](const QString& url) { return sheet.contains(url); });
    };
    // The sheet in force, whoever set it, is set again as it stands: what was set since an install stays.
    if (names_one(qApp->styleSheet()))
        qApp->setStyleSheet(qApp->styleSheet());
    const auto widgets = QApplication::allWidgets();
    // Guarded, since a widget's answer to the change of its style may delete any other.
    for (const QPointer<QWidget>& widget : std::vector<QPointer<QWidget>>(widgets.begin(), widgets.end())) {
        if (widget && names_one(widget->styleSheet()))
            widget->setStyleSheet(widget->styleSheet());
    }
}

} // namespace brackwood
