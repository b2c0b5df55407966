#include "core_lib/qt/style_sheet.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/log/logger.hpp"

#include <QApplication>
#include <QMetaEnum>
#include <QPalette>
#include <QRegularExpression>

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

QString quoted_url(const fs::path& path)
{
    return "url(\"" + to_qt(posix_path(path)).replace('"', "\\\"") + "\")";
}

/// Qt reads a picture that a sheet names before any window shows, and a pipe there would hold it for as long as nobody
/// writes to it. What is missing it shows as nothing, and a picture built into the program is always one.
QString expand_url(const QRegularExpressionMatch& match, const fs::path& icon_dir)
{
    const bool icon = match.hasCaptured("icon");
    const QString named =
        icon ? match.captured("icon") : match.captured(match.hasCaptured("quoted") ? "quoted" : "bare");
    if (!icon && (named.startsWith(':') || named.startsWith("qrc:")))
        return match.captured();
    const auto path = icon ? icon_dir / to_path(named) : to_path(named);
    if (anything_at(path) && !is_file(path)) {
        core_logger.warning("Ignoring the picture {} that a style sheet names: it is not a regular file", path);
        return "url(\"\")";
    }
    return icon ? quoted_url(path) : match.captured();
}

} // namespace

QString expand_style_sheet(const QString& sheet, const fs::path& icon_dir)
{
    static const QRegularExpression extension(
        R"(palette\((?<role>[a-z-]+)(?:,\s*(?<opacity>\d+)%)?\)|url\(icons:(?<icon>[^)]+)\)|)"
        R"(url\(\s*(?:(?<mark>["'])(?<quoted>.*?)\k<mark>|(?<bare>[^)]*?))\s*\))");
    QString expanded;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& match : extension.globalMatch(sheet)) {
        expanded += sheet.sliced(copied, match.capturedStart() - copied);
        expanded += match.hasCaptured("role") ? expand_color(match) : expand_url(match, icon_dir);
        copied = match.capturedEnd();
    }
    return expanded + sheet.sliced(copied);
}

} // namespace brackwood
