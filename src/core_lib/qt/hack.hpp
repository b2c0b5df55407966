#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStyle>

#include <filesystem>
#include <optional>

namespace brackwood {

/// Centres the window's frame on the primary screen; without a screen the window stays where it is.
void move_window_to_center(QWidget* window);

/// False on a worker, and everywhere while there is no application object.
bool is_main_thread();

/// Throws `std::runtime_error` anywhere but on the GUI thread. What plugins may do to widgets refuses other threads.
void check_plugin_gui_thread();

/// Judged by the window colour of the widget's palette, or of the application's.
bool is_light_theme(const QWidget* widget = nullptr);

/// The picture with its own alpha in one colour, by default the application's button text.
QPixmap tinted_pixmap(const QPixmap& source, std::optional<QColor> color = std::nullopt);
/// The same for a picture from outside, read by the picture's decoder. Throws `FileError` when it cannot be loaded.
QPixmap recolor_pixmap(const std::filesystem::path& path, std::optional<QColor> color = std::nullopt);
QIcon recolor_icon(const std::filesystem::path& path, std::optional<QColor> color = std::nullopt);

/// One of the style's icons in the widget's button-text colour.
QIcon recolor_standard_icon(const QWidget* widget, QStyle::StandardPixmap standard_pixmap, int size = 24);

QIcon add_icon_padding(const QIcon& icon, int icon_size = 32, int padding = 6);

} // namespace brackwood
