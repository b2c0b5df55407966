#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStyle>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brackwood {

/// Centres the window's frame on the primary screen; without a screen the window stays where it is.
void move_window_to_center(QWidget* window);

/// False on a worker, and everywhere while there is no application object.
bool is_main_thread();

/// Throws `std::runtime_error` anywhere but on the GUI thread. What plugins may do to widgets refuses other threads.
void check_plugin_gui_thread();

/// Judged by the window colour of the widget's palette, or of the application's.
bool is_light_theme(const QWidget* widget = nullptr);

/// The image with its own alpha in one colour, by default the application's button text.
/// Throws `FileError` when the image cannot be loaded.
QPixmap recolor_pixmap(const std::filesystem::path& path, std::optional<QColor> color = std::nullopt);
QIcon recolor_icon(const std::filesystem::path& path, std::optional<QColor> color = std::nullopt);

/// One of the style's icons in the widget's button-text colour.
QIcon recolor_standard_icon(const QWidget* widget, QStyle::StandardPixmap standard_pixmap, int size = 24);

QIcon add_icon_padding(const QIcon& icon, int icon_size = 32, int padding = 6);

/// More than an 8K screen's 33 million, and at four bytes each still well under Qt's own allocation limit.
inline constexpr qint64 MAX_PICTURE_PIXELS = 40'000'000;

/// Decodes a picture that came from outside, asking its header for the size first: a few kilobytes of one colour can
/// declare a billion pixels. Throws `ValueError` for a picture of more than `MAX_PICTURE_PIXELS`; gives a null image
/// for what cannot be decoded.
QImage read_picture(QImageReader& reader);
/// The same for a file, told by its content. `auto_transform` turns a photo the way its camera held it.
QImage read_picture(const std::filesystem::path& path, bool auto_transform = false);
/// A null pixmap, rather than an error, for what cannot be decoded or is too large.
QPixmap load_pixmap(const std::filesystem::path& path);

/// Throws `ValueError`, which says what is wrong with the URL.
QImage data_url_to_qt_image(std::string_view data_url);

/// Takes a data URL or bare base64, line-wrapped or not. Anything else gives a null icon.
QIcon base64_to_qicon(std::string_view value);

struct ImageSupport {
    bool supported = false;
    std::optional<std::string> format; ///< in lower case; told by the content, never by the file's name
};

ImageSupport is_qt_supported_image(const std::filesystem::path& path);

std::string image_to_data_url(const std::filesystem::path& path, std::string_view mime_type);

struct PreparedIcon {
    std::string data_url;
    bool resized = false;
};

/// Validates a square profile icon and encodes it as a 128 px PNG. Throws `ValueError`.
PreparedIcon prepare_profile_icon(const std::filesystem::path& path);

/// A player's head as the small picture that it is: decoded, and encoded again as a PNG of its own size, without what
/// else the file carried. Throws `ValueError` for what is no picture, or is far larger than any head.
std::string prepare_head(std::string_view picture);

} // namespace brackwood
