#pragma once

#include "core_lib/i18n.hpp"
#include "core_lib/qt/picture.hpp"

#include <array>

// What decodes a picture, in the process that calls it. The launcher calls it only for pictures of its own making;
// every other picture is decoded by the decoder's own process, which runs this under its limits.

namespace brackwood {

/// What a decoder may make of a picture before the memory limit does: four bytes a pixel within half a GiB.
inline constexpr qint64 MAX_DECODED_PIXELS = 128'000'000;
/// How far into a picture `stated_size` looks: a JPEG's frame header follows the camera's data.
inline constexpr qint64 STATED_SIZE_BYTES = 1 << 20;

/// Why a picture is refused: all that the decoder's process may say of a refusal.
inline constexpr const char* TOO_MANY_PIXELS =
    tr_key("This picture has far more pixels than any that the launcher shows.");
inline constexpr const char* DRAWING_TOO_LARGE = tr_key("This drawing is far larger than any that the launcher shows.");
inline constexpr const char* COMPRESSED_DRAWING = tr_key("Compressed drawings are not supported.");
inline constexpr const char* UNREADABLE_DRAWING = tr_key("This drawing cannot be read.");
inline constexpr const char* UNENCODABLE_PICTURE = tr_key("Unable to encode the picture.");
inline constexpr std::array DECODER_REFUSALS{TOO_MANY_PIXELS, DRAWING_TOO_LARGE, COMPRESSED_DRAWING, UNREADABLE_DRAWING,
                                             UNENCODABLE_PICTURE};

struct DecodedPicture {
    QImage image; ///< null for what cannot be decoded
    QSize size;   ///< the picture's own, turned as it is shown
    std::string format;
};

/// The size at which a picture of `size` is handed back: no more than `MAX_PICTURE_PIXELS`, which no screen shows, and
/// never larger than the picture, since a small one is shown scaled up by whoever draws it, at no cost here.
QSize shown_size(QSize size, const PictureOptions& options);
/// The same for a drawing, which grows as large as the fit allows where `grow_drawing` asks for it.
QSize drawn_size(QSize size, const PictureOptions& options);

/// Asks the header for the size first: a few kilobytes of one colour can declare a billion pixels. A drawing is drawn
/// from what it holds alone: what its pictures name is dropped, and what they embed is read here too. Handed back at
/// no more than `MAX_PICTURE_PIXELS`. Throws `ValueError` for a picture that would cost too much, or a drawing that
/// cannot be read.
DecodedPicture decode_picture(QImageReader& reader, const PictureOptions& options);

/// In lower case, told by the content.
std::string picture_format(QImageReader& reader);

/// Throws `ValueError`, which says what is wrong with the URL.
std::string_view data_url_payload(std::string_view data_url);
/// Base64 as it may be wrapped into lines; absent where it is no Base64.
std::optional<std::string> wrapped_base64_bytes(std::string_view base64);
/// What a Base64 data URL holds; absent for any other URL.
std::optional<std::string> data_url_bytes(std::string_view data_url);
std::string data_url_of(std::string_view mime_type, std::string_view bytes);

/// The size that a PNG's or a JPEG's header states, read from its first `STATED_SIZE_BYTES` alone, without a decoder:
/// to tell a PNG's size, Qt's reader first inflates every text chunk before the picture, which a file of a few
/// megabytes can make minutes. Invalid for any other format, or where no size is stated.
QSize stated_size(QByteArrayView head);

} // namespace brackwood
