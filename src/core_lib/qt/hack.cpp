/*
 * Places windows, checks threads and recolours icons. The recolouring functions all end in
 * `tinted_pixmap`, which paints one colour through the alpha of its source, while the others only
 * load the source or pick the colour. Pixmaps and widgets belong to the GUI thread, so these calls
 * do too; `is_main_thread` can be asked from a worker.
 */
#include "core_lib/qt/hack.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/qt/picture.hpp"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace brackwood {
void move_window_to_center(QWidget* window)
{
    const QScreen* screen = QApplication::primaryScreen();
    if (!screen)
        return;
    // `move` places the frame's corner, title bar included, so the frame is centred rather than
    // the client area.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

bool is_main_thread()
{
    const auto* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void check_plugin_gui_thread()
{
    if (!is_main_thread())
        throw std::runtime_error("Plugin GUI APIs must be called on the GUI thread.");
}

bool is_light_theme(const QWidget* widget)
{
    const QColor color = (widget ? widget->palette() : QApplication::palette()).color(QPalette::Window);
    // Luminance with the Rec. 709 weights, which sum to 1: grey 128 gives about 0.502 and is
    // light, grey 127 about 0.498 and is dark.
    return 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF() >= 0.5;
}

QPixmap tinted_pixmap(const QPixmap& source, std::optional<QColor> color)
{
    if (source.isNull())
        return {};
    QPixmap result(source.size());
    // Set before the painter opens, so that a high-density source is copied pixel for pixel.
    result.setDevicePixelRatio(source.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawPixmap(0, 0, source);
    // From here on, painting keeps the alpha already drawn and replaces only the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color.value_or(QApplication::palette().color(QPalette::ButtonText)));
    return result;
}

QPixmap recolor_pixmap(const fs::path& path, std::optional<QColor> color)
{
    const QPixmap source = load_pixmap(path);
    if (source.isNull())
        throw FileError(std::errc::no_such_file_or_directory, fmt::format("Unable to load image: {}", path));
    return tinted_pixmap(source, color);
}

QIcon recolor_icon(const fs::path& path, std::optional<QColor> color)
{
    return recolor_pixmap(path, color);
}

QIcon recolor_standard_icon(const QWidget* widget, QStyle::StandardPixmap standard_pixmap, int size)
{
    return tinted_pixmap(widget->style()->standardIcon(standard_pixmap).pixmap(size, size),
                         widget->palette().color(QPalette::ButtonText));
}

QIcon add_icon_padding(const QIcon& icon, int icon_size, int padding)
{
    // Padding goes on both sides: 32 with 6 gives 44.
    const int side = icon_size + 2 * padding;
    QPixmap canvas(side, side);
    canvas.fill(Qt::transparent);
    QPainter(&canvas).drawPixmap(padding, padding, icon.pixmap(icon_size, icon_size));
    return canvas;
}

} // namespace brackwood
