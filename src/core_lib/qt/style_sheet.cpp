#include "core_lib/qt/style_sheet.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"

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

QString expand_url(const QRegularExpressionMatch& match, const fs::path& icon_dir)
{
    return "url(\"" + to_qt(posix_path(icon_dir / to_path(match.captured("icon")))).replace('"', "\\\"") + "\")";
}

} // namespace

QString expand_style_sheet(const QString& sheet, const fs::path& icon_dir)
{
    static const QRegularExpression extension(
        R"(palette\((?<role>[a-z-]+)(?:,\s*(?<opacity>\d+)%)?\)|url\(icons:(?<icon>[^)]+)\))");
    QString expanded;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& match : extension.globalMatch(sheet)) {
        expanded += sheet.sliced(copied, match.capturedStart() - copied);
        expanded += match.hasCaptured("icon") ? expand_url(match, icon_dir) : expand_color(match);
        copied = match.capturedEnd();
    }
    return expanded + sheet.sliced(copied);
}

} // namespace brackwood
