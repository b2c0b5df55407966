/*
 * Turns picture files and bytes into Qt images, and images back into PNG bytes and data URLs.
 * Outside pictures pass through `read_pictures`, which hands them to `decode_in_decoder`;
 * `read_own_picture` instead decodes in place through `decode_here`. Either way a `PictureResult`
 * comes back, and `image_of` turns its refusal into a `ValueError` while letting a null image
 * through. Callers then choose: the icon and head functions throw for a null image, whereas
 * `load_pixmap` and `base64_to_qicon` turn a refusal into a null result.
 */
#include "core_lib/qt/picture.hpp"

#include "core_lib/common/data_url.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/game/account.hpp"
#include "core_lib/i18n.hpp"
#include "core_lib/qt/picture_decoder.hpp"
#include "core_lib/qt/picture_process.hpp"

#include <QBuffer>
#include <QGuiApplication>
#include <QScreen>

namespace brackwood {
namespace {

/// Four times the largest head that the launcher asks for.
constexpr int MAX_HEAD_SIDE = 1024;

PictureResult decode_here(QImageReader& reader, const PictureOptions& options)
{
    // Read before decoding, so that a refusal can still name the format.
    const std::string format = picture_format(reader);
    try {
        auto [image, size, format] = decode_picture(reader, options);
        return {.image = std::move(image), .size = size, .format = std::move(format)};
    } catch (const ValueError& error) {
        return {.format = format, .refused = error.what()};
    }
}

} // namespace

PictureResult read_one_picture(PictureRequest request)
{
    // There is one result for each request, even a refused one, so `front` exists.
    return std::move(read_pictures(std::span(&request, 1)).front());
}

namespace {

QImage image_of(PictureResult result)
{
    // Only a refusal throws. An undecodable picture stays a null image, which the caller has to
    // test for.
    if (result.refused)
        throw ValueError(*result.refused);
    return std::move(result.image);
}

QImage decode_image(std::string_view base64)
{
    auto bytes = decode_base64(base64);
    if (!bytes)
        throw ValueError("Invalid image data");
    QImage image = image_of(read_one_picture({.source = std::move(*bytes)}));
    if (image.isNull())
        throw ValueError("Qt does not support this image");
    return image;
}

void require_head_size(QSize size)
{
    // One side over the limit is enough: 1024 x 1024 passes, 1025 x 10 does not.
    if (size.width() > MAX_HEAD_SIDE || size.height() > MAX_HEAD_SIDE)
        throw ValueError(
            fmt::format("A head of {} x {} pixels is far larger than any real one", size.width(), size.height()));
}

/// The pixels alone. `QImage::save` writes again the text that the file carried, which is where a head is padded out.
QImage pixels_of(const QImage& image)
{
    QImage plain(image.size(), image.format());
    // Indexed pixels are only numbers into this table and would lose their colours without it.
    plain.setColorTable(image.colorTable());
    // Rows are copied one by one, with the shorter length, as the two images need not pad their
    // rows alike.
    const auto line = static_cast<std::size_t>(std::min(plain.bytesPerLine(), image.bytesPerLine()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(plain.scanLine(y), image.constScanLine(y), line);
    return plain;
}

} // namespace

QSize largest_screen()
{
    QSize largest;
    // Width and height grow separately: screens of 3840 x 1080 and 1080 x 1920 device pixels give
    // 3840 x 1920, which covers either. A 1920 x 1080 screen at ratio 2 counts as 3840 x 2160.
    for (const QScreen* screen : QGuiApplication::screens())
        largest = largest.expandedTo(screen->size() * screen->devicePixelRatio());
    return largest.isEmpty() ? QSize(7680, 4320) : largest;
}

PictureOptions screen_cover()
{
    return {.fit = largest_screen(), .cover = true, .auto_transform = true};
}

std::vector<PictureResult> read_pictures(std::span<const PictureRequest> requests)
{
    // Anything but a regular file is no picture, and is not the decoder's to open: a pipe would hold it.
    std::vector<PictureResult> results(requests.size());
    std::vector<PictureRequest> files;
    // Remembers where each forwarded request came from. If the second of three is a folder, this
    // holds 0 and 2, so the second decoded picture lands in the third result and the folder keeps
    // its empty one.
    std::vector<std::size_t> files_at;
    for (std::size_t index = 0; index < requests.size(); ++index) {
        const auto* path = std::get_if<fs::path>(&requests[index].source);
        // Bytes in memory have no path and are always forwarded.
        if (!path || is_file(*path)) {
            files.push_back(requests[index]);
            files_at.push_back(index);
        }
    }
    if (files.empty())
        return results;
    auto decoded = decode_in_decoder(files);
    for (std::size_t index = 0; index < decoded.size(); ++index)
        results[files_at[index]] = std::move(decoded[index]);
    return results;
}

QImage read_picture(QImageReader& reader, const PictureOptions& options)
{
    if (!reader.fileName().isEmpty())
        return read_picture(to_path(reader.fileName()), options);
    QIODevice* device = reader.device();
    // The format check may have moved the device, so it is rewound to send the whole picture. A
    // sequential device cannot be rewound and is read from where it stands.
    if (!device || (!device->isSequential() && !device->seek(0)))
        return {};
    return image_of(read_one_picture({.source = device->readAll().toStdString(), .options = options}));
}

QImage read_picture(const fs::path& path, const PictureOptions& options)
{
    return image_of(read_one_picture({.source = path, .options = options}));
}

QPixmap load_pixmap(const fs::path& path, const PictureOptions& options)
{
    try {
        return QPixmap::fromImage(read_picture(path, options));
    } catch (const ValueError&) {
        return {};
    }
}

QImage read_own_picture(const fs::path& path, const PictureOptions& options)
{
    if (!is_file(path))
        return {};
    QImageReader reader(to_qt(path));
    // Lets the content decide, not the file's suffix.
    reader.setDecideFormatFromContent(true);
    return image_of(decode_here(reader, options));
}

QImage data_url_to_qt_image(std::string_view data_url)
{
    return decode_image(data_url_payload(data_url));
}

std::optional<std::string> picture_bytes_of(std::string_view value)
{
    return value.starts_with("data:") ? data_url_bytes(value) : wrapped_base64_bytes(value);
}

QIcon base64_to_qicon(std::string_view value)
{
    const auto bytes = picture_bytes_of(value);
    if (!bytes)
        return {};
    try {
        return QPixmap::fromImage(image_of(read_one_picture({.source = *bytes})));
    } catch (const ValueError&) {
        return {};
    }
}

ImageSupport is_qt_supported_image(const fs::path& path)
{
    // At an icon's size, which is all that is asked: a photo is then decoded at an eighth of its own.
    const auto result = read_one_picture({.source = path, .options = {.fit = {PROFILE_ICON_SIDE, PROFILE_ICON_SIDE}}});
    // The format is reported even for a refused picture, so a caller can name what it turned down.
    return {.supported = !result.image.isNull() && !result.refused,
            .format = result.format.empty() ? std::nullopt : std::optional(result.format)};
}

std::string image_to_data_url(const fs::path& path, std::string_view mime_type)
{
    // The file's bytes are wrapped undecoded, and the type is taken on the caller's word.
    return data_url_of(mime_type, read_file(path));
}

PreparedIcon prepare_profile_icon(const fs::path& path)
{
    auto result = read_one_picture(
        {.source = path, .options = {.fit = {PROFILE_ICON_SIDE, PROFILE_ICON_SIDE}, .auto_transform = true}});
    // The picture's own size, taken before the result is moved from. The image is already reduced:
    // a 512 x 512 file gives 512 here but an image of 128, so the checks below must use this size.
    const QSize size = result.size;
    QImage image = image_of(std::move(result));
    if (image.isNull())
        throw ValueError(tr_key("Image format is not supported."));
    if (size.width() != size.height() || size.width() < PROFILE_ICON_SIDE)
        throw ValueError(tr_key("Profile icons must be square and at least 128 x 128 pixels."));
    // The source is known to be square here, so ignoring the aspect ratio distorts nothing.
    if (image.size() != QSize(PROFILE_ICON_SIDE, PROFILE_ICON_SIDE))
        image = image.scaled(PROFILE_ICON_SIDE, PROFILE_ICON_SIDE, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::string png;
    try {
        png = png_of(image);
    } catch (const ValueError&) {
        throw ValueError(tr_key("Unable to encode profile icon."));
    }
    return {.data_url = data_url_of("image/png", png), .resized = size.width() > PROFILE_ICON_SIDE};
}

QImage read_head(std::string_view picture)
{
    // The size that a PNG's or a JPEG's header states is read before a picture of a billion pixels is sent to the
    // decoder. Any other is sized by the decoder, and drawn no larger than a head may be before it is refused.
    const auto head = std::string_view(picture).substr(0, STATED_SIZE_BYTES);
    if (const QSize stated = stated_size(QByteArrayView(head.data(), static_cast<qsizetype>(head.size())));
        stated.isValid())
        require_head_size(stated);
    // The fit caps only the image. `result.size` still tells the picture's own size, which the
    // second check needs where no header stated one.
    auto result =
        read_one_picture({.source = std::string(picture), .options = {.fit = {MAX_HEAD_SIDE, MAX_HEAD_SIDE}}});
    const QSize size = result.size;
    QImage image = image_of(std::move(result));
    if (image.isNull())
        throw ValueError("Downloaded account head is not a supported image.");
    require_head_size(size);
    return image;
}

std::string prepare_head(std::string_view picture)
{
    const QImage image = read_head(picture);

    std::string png;
    try {
        // Encodes a bare copy, so that no text from the download reaches the stored PNG.
        png = png_of(pixels_of(image));
    } catch (const ValueError&) {
        throw ValueError("Unable to encode the head");
    }
    // The limit applies to the data URL, not to the PNG. Base64 makes 4 characters of 3 bytes, so
    // 3000 bytes already take 4000 characters plus the prefix.
    if (data_url_of("image/png", png).size() > account_document::MAX_AVATAR_LENGTH)
        throw ValueError("The head is far larger than any real one");
    return png;
}

std::string png_of(const QImage& image)
{
    QBuffer png;
    // `save` reports failure by returning false, for a null image too.
    if (!png.open(QIODevice::WriteOnly) || !image.save(&png, "PNG"))
        throw ValueError(UNENCODABLE_PICTURE);
    return png.data().toStdString();
}

} // namespace brackwood
