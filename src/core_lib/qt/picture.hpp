#pragma once

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brackwood {

// The one reader of every picture that comes from outside: backgrounds, profile icons, heads, theme and plugin
// pictures, and what a drawing embeds. What a picture costs is what it decodes to, so each is decoded at the size at
// which it is shown, and that size, not the file's, is what is bounded.

/// More than an 8K screen's 33 million. A picture, with all that it embeds, decodes to no more than this many pixels.
inline constexpr qint64 MAX_PICTURE_PIXELS = 40'000'000;
/// The text of a drawing, with the pictures that it embeds. Far more than any real icon or illustration.
inline constexpr qsizetype MAX_DRAWING_BYTES = 16 << 20;
/// The side of the square picture that a profile's icon is kept as.
inline constexpr int PROFILE_ICON_SIDE = 128;

struct PictureOptions {
    /// The size at which the picture is shown, in device pixels. A larger picture is decoded down to it, keeping its
    /// aspect ratio; an invalid size keeps the picture's own.
    QSize fit;
    /// Down to the smallest size that still covers `fit`, rather than the largest that fits within it.
    bool cover = false;
    /// Turns a photo the way its camera held it.
    bool auto_transform = false;
};

/// In device pixels; an 8K screen's while there is none.
QSize largest_screen();
/// For a picture that covers a window: down to what still covers the largest screen, at its device pixels.
PictureOptions screen_cover();

/// Asks the header for the size first: a few kilobytes of one colour can declare a billion pixels. A drawing is drawn
/// from what it holds alone: what its pictures name is dropped, and what they embed is read here too. Throws
/// `ValueError` for a picture that would cost too much, or a drawing that cannot be read; gives a null image for what
/// cannot be decoded.
QImage read_picture(QImageReader& reader, const PictureOptions& options = {});
/// The same for a file, told by its content. Anything but a regular file is no picture.
QImage read_picture(const std::filesystem::path& path, const PictureOptions& options = {});
/// A null pixmap, rather than an error, for what cannot be decoded or is too large.
QPixmap load_pixmap(const std::filesystem::path& path, const PictureOptions& options = {});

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

/// The PNG file that a picture's bytes become, to be read by a part of Qt that reads files itself.
std::string png_of(const QImage& image);

} // namespace brackwood
