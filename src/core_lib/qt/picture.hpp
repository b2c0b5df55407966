#pragma once

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brackwood {

// The one reader of every picture that comes from outside: backgrounds, profile icons, heads, theme and plugin
// pictures, and what a drawing embeds. What a decoder costs shows in no header (a drawing's tree, a progressive JPEG's
// coefficients), and its faults should not reach the process that holds the player's tokens, so each picture is decoded
// by a process of the decoder's own, under a memory and a time limit, and handed back at the size at which it is shown.
// Only a small PNG or baseline JPEG, whose header shows what it costs, is decoded here.

/// More than an 8K screen's 33 million. A picture is handed back at no more than this many pixels, smaller if need be.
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
    /// A drawing is drawn as large as `fit` allows even past the size that it gives itself, which is only what it
    /// suggests, so that it stays sharp at the size at which it is shown.
    bool grow_drawing = false;
};

/// In device pixels; an 8K screen's while there is none.
QSize largest_screen();
/// For a picture that covers a window: down to what still covers the largest screen, at its device pixels.
PictureOptions screen_cover();

/// A drawing is drawn from what it holds alone: what its pictures name is dropped, and what they embed is decoded with
/// it. Throws `ValueError` for a picture that would cost too much, whose decoder ran out of memory or time or failed,
/// or a drawing that cannot be read; gives a null image for what cannot be decoded. Waits at most `PICTURE_TIME_LIMIT`.
QImage read_picture(QImageReader& reader, const PictureOptions& options = {});
/// The same for a file, told by its content. Anything but a regular file is no picture.
QImage read_picture(const std::filesystem::path& path, const PictureOptions& options = {});
/// A null pixmap, rather than an error, for what cannot be decoded or is too large.
QPixmap load_pixmap(const std::filesystem::path& path, const PictureOptions& options = {});
/// For a picture of the launcher's own making, such as its resources, which is decoded in this process.
QImage read_own_picture(const std::filesystem::path& path, const PictureOptions& options = {});

/// How long one picture may take its decoder.
inline constexpr std::chrono::seconds PICTURE_TIME_LIMIT{5};

struct PictureRequest {
    std::variant<std::filesystem::path, std::string> source; ///< a file, or the picture's bytes
    PictureOptions options;
};

struct PictureResult {
    QImage image;       ///< null when it cannot be decoded
    QSize size;         ///< the picture's own, turned as it is shown
    std::string format; ///< in lower case, told by the content
    std::optional<std::string>
        refused; ///< why it is not shown, in words to be translated, where not merely undecodable
};

/// Many pictures at once, such as a theme's or the profiles' icons, decoded by one process of the decoder together.
/// Each picture has its own result, whatever befell the others; each waits at most `PICTURE_TIME_LIMIT`.
std::vector<PictureResult> read_pictures(std::span<const PictureRequest> requests);
/// One picture, as `read_pictures` reads it.
PictureResult read_one_picture(PictureRequest request);
/// The same in this process, when its header shows it cheap to decode; absent when it needs the decoder's process.
std::optional<PictureResult> read_picture_here(const PictureRequest& request);

/// Throws `ValueError`, which says what is wrong with the URL.
QImage data_url_to_qt_image(std::string_view data_url);

/// The bytes that a data URL or bare Base64 holds, line-wrapped or not; absent where it holds none.
std::optional<std::string> picture_bytes_of(std::string_view value);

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
