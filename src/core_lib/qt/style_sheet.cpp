#include "core_lib/qt/style_sheet.hpp"

#include "core_lib/common/digest.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/i18n.hpp"
#include "core_lib/log/logger.hpp"
#include "core_lib/qt/picture.hpp"

#include <QApplication>
#include <QMetaEnum>
#include <QPalette>
#include <QPixmapCache>
#include <QRegularExpression>

#include <cmath>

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

QString expand_color(const QRegularExpressionMatch& match)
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
/// blank after the digits.
QString unescaped(const QString& written)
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
            if (at + 1 < written.size())
                name += written[++at];
            continue;
        }
        const auto code = written.sliced(at + 1, digits).toUInt(nullptr, 16);
        name += code > 0 && code <= 0x10FFFF ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1)
                                             : QString(QChar::ReplacementCharacter);
        at += digits;
    }
    return name;
}

QString quoted_url(const fs::path& path)
{
    return "url(\"" + to_qt(posix_path(path)).replace('\\', "\\\\").replace('"', "\\\"") + "\")";
}

/// Qt reads a picture that a sheet names before any window shows, and a pipe there would hold it for as long as nobody
/// writes to it. What is missing it shows as nothing, and a picture built into the program is always one. A name that
/// escapes a character is written out plainly, so that Qt reads the very file that was looked at.
QString expand_url(const QRegularExpressionMatch& match, const fs::path& icon_dir, StylePictures* pictures)
{
    const bool icon = match.hasCaptured("icon");
    // The patterns are possessive, so that an unclosed url() costs linear time; a bare name takes its closing blanks.
    const QString written = icon                          ? match.captured("icon")
                            : match.hasCaptured("quoted") ? match.captured("quoted")
                                                          : match.captured("bare").trimmed();
    const QString named = unescaped(written);
    if (!icon && (named.startsWith(':') || named.startsWith("qrc:")))
        return match.captured();
    const auto path = icon ? icon_dir / to_path(named) : to_path(named);
    if (anything_at(path) && !is_file(path)) {
        core_logger.warning("Ignoring the picture {} that a style sheet names: it is not a regular file", path);
        return "url(\"\")";
    }
    if (!icon && pictures && is_file(path)) {
        try {
            const auto copy = pictures->copy_of(path);
            if (copy)
                return quoted_url(*copy);
            core_logger.warning("Ignoring the picture {} that a style sheet names: it cannot be decoded", path);
        } catch (const std::exception& error) {
            core_logger.warning("Ignoring the picture {} that a style sheet names: {}", path, error.what());
        }
        return "url(\"\")";
    }
    return icon || named != written ? quoted_url(path) : match.captured();
}

} // namespace

StylePictures::StylePictures(std::function<fs::path()> folder, qint64 budget)
    : folder_(std::move(folder)), budget_(budget), cache_limit_kib_(QPixmapCache::cacheLimit())
{}

std::optional<fs::path> StylePictures::copy_of(const fs::path& path)
{
    auto digest = digest_of_file(path);
    // Named again, by another of the theme's sheets: the copy that its widgets already share.
    if (const auto named = named_.find(digest); named != named_.end())
        return named->second;
    // No picture that a sheet names is shown larger than a screen.
    const QSize fit = largest_screen();
    // Named by what it is, so that the same picture is read once for every change of theme.
    const auto copy = folder_() / fmt::format("{}-{}x{}.png", digest, fit.width(), fit.height());
    if (!is_plain_file(copy)) {
        const QImage picture = read_picture(path, {.fit = fit});
        if (picture.isNull())
            return std::nullopt;
        replace_file(copy, png_of(picture), {.sync = false});
    }
    // The launcher wrote the copy, so its header tells what it decodes to.
    const QSize size = QImageReader(to_qt(copy)).size();
    auto kept = within_budget(path, digest, copy, size);
    named_.emplace(std::move(digest), kept);
    keep_in_cache();
    return kept;
}

void StylePictures::begin_theme()
{
    named_.clear();
    held_ = 0;
    keep_in_cache();
}

fs::path StylePictures::within_budget(const fs::path& path, const std::string& digest, const fs::path& copy, QSize size)
{
    const qint64 pixels = qint64{size.width()} * size.height();
    const qint64 left = budget_ - held_;
    if (pixels <= left) {
        held_ += pixels;
        return copy;
    }
    // Below a quarter of its side, it is no longer the picture that the theme meant.
    if (left * 16 < pixels)
        throw ValueError(tr_key("The theme's other pictures already take all the memory that a theme may use."));
    const double scale = std::sqrt(static_cast<double>(left) / static_cast<double>(pixels));
    const QImage smaller = read_picture(
        copy, {.fit = QSize(static_cast<int>(size.width() * scale), static_cast<int>(size.height() * scale))});
    const auto smaller_copy =
        copy.parent_path() / fmt::format("{}-{}x{}.png", digest, smaller.width(), smaller.height());
    replace_file(smaller_copy, png_of(smaller), {.sync = false});
    held_ += qint64{smaller.width()} * smaller.height();
    core_logger.warning("The picture {} that a style sheet names is shown at {} x {} rather than {} x {}: the "
                        "theme's pictures together may decode to no more than {} pixels",
                        path, smaller.width(), smaller.height(), size.width(), size.height(), budget_);
    return smaller_copy;
}

/// Qt shares a picture between the widgets that a sheet styles only while its pixmap cache holds it, and a copy of a 4K
/// screen's size is larger than its whole default of 10 MiB; left out, every widget would decode one of its own.
void StylePictures::keep_in_cache() const
{
    constexpr qint64 BYTES_PER_PIXEL = 4;
    QPixmapCache::setCacheLimit(cache_limit_kib_ + static_cast<int>((held_ * BYTES_PER_PIXEL + 1023) / 1024));
}

QString expand_style_sheet(const QString& sheet, const fs::path& icon_dir, StylePictures* pictures)
{
    static const QRegularExpression extension(
        R"(palette\((?<role>[a-z-]+)(?:,\s*(?<opacity>\d+)%)?\)|url\(icons:(?<icon>(?:\\[\s\S]|[^)\\])++)\)|)"
        R"(url\(\s*+(?:(?<mark>["'])(?<quoted>(?:\\[\s\S]|(?!\k<mark>)[^\\])*+)\k<mark>\s*+|)"
        R"((?<bare>(?:\\[\s\S]|[^)\\])*+))\))");
    QString expanded;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& match : extension.globalMatch(sheet)) {
        expanded += sheet.sliced(copied, match.capturedStart() - copied);
        expanded += match.hasCaptured("role") ? expand_color(match) : expand_url(match, icon_dir, pictures);
        copied = match.capturedEnd();
    }
    return expanded + sheet.sliced(copied);
}

} // namespace brackwood
