#include "core_lib/qt/picture_decoder.hpp"

#include "core_lib/common/data_url.hpp"
#include "core_lib/common/exception.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/i18n.hpp"

#include <QBuffer>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <png.h>

#include <cmath>
#include <functional>
#include <limits>

namespace brackwood {
namespace {

/// Qt's own limit, 128 MiB, is below what a real 6000 px square icon takes to decode. What the decoder's process may
/// hold bounds every picture, so Qt's limit is raised to that.
constexpr int ALLOCATION_LIMIT_MIB = 512;

/// The pixels that one picture may still decode to, shared with all that it embeds: a picture whose header shows that
/// it could never be decoded within the memory limit is refused before it is tried.
class Budget {
public:
    void charge(qint64 pixels)
    {
        if (pixels > left_)
            throw ValueError(TOO_MANY_PIXELS);
        left_ -= pixels;
    }

private:
    qint64 left_ = MAX_DECODED_PIXELS;
};

qint64 pixels_of_size(QSize size)
{
    return qint64{size.width()} * size.height();
}

bool is_drawing(const QByteArray& format)
{
    return format == "svg" || format == "svgz";
}

/// Up to `bytes` of what the device holds from its start, left where Qt's reader left it, which reads on from there;
/// nothing from a stream that cannot go back.
QByteArray head_of(QIODevice& device, qint64 bytes)
{
    const qint64 position = device.pos();
    if (device.isSequential() || !device.seek(0))
        return {};
    QByteArray head = device.peek(bytes);
    device.seek(position);
    return head;
}

/// Qt's JPEG reader decodes at the next eighth of the size above the one asked for, then scales the rest of the way.
qint64 jpeg_decode_pixels(QSize size, QSize shown)
{
    const double ratio = std::min(double(size.width()) / shown.width(), double(size.height()) / shown.height());
    const int eighths = std::clamp(static_cast<int>(std::ceil(8 / ratio)), 1, 8);
    const auto scaled = [&](int side) { return (qint64{side} * eighths + 7) / 8; };
    return scaled(size.width()) * scaled(size.height());
}

DecodedPicture decode(QImageReader& reader, const PictureOptions& options, Budget& budget);

QImage decode_bytes(const QByteArray& bytes, const PictureOptions& options, Budget& budget)
{
    QByteArray data = bytes;
    QBuffer source(&data);
    QImageReader reader(&source);
    return decode(reader, options, budget).image;
}

/// A picture that a drawing embeds, as a PNG of the size at which the drawing can show it, or nothing when it cannot be
/// decoded, which is how Qt would have drawn it.
QString embedded_picture(const QString& href, int side, Budget& budget)
{
    const auto bytes = data_url_bytes(to_std(href));
    if (!bytes)
        return {};
    const QImage image = decode_bytes(QByteArray::fromStdString(*bytes), {.fit = {side, side}}, budget);
    return image.isNull() ? QString() : to_qt(data_url_of("image/png", png_of(image)));
}

QString decoded_text(const QByteArray& bytes)
{
    QXmlStreamReader declaration(bytes);
    while (!declaration.atEnd() && declaration.readNext() != QXmlStreamReader::StartDocument && !declaration.hasError())
        ;
    QStringDecoder decoder(declaration.documentEncoding().toString().toLatin1().constData());
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromUtf8(bytes);
}

QString attribute_text(QStringView name, QStringView value)
{
    return " " + name.toString() + "=\"" + value.toString().toHtmlEscaped() + "\"";
}

/// The start tag of a picture, with what it names replaced by what `embed` makes of it.
QString picture_tag(const QXmlStreamReader& xml, bool empty, const std::function<QString(const QString&)>& embed)
{
    QString tag = "<" + xml.qualifiedName().toString();
    for (const auto& declaration : xml.namespaceDeclarations()) {
        const QString name =
            declaration.prefix().isEmpty() ? QString("xmlns") : "xmlns:" + declaration.prefix().toString();
        tag += attribute_text(name, declaration.namespaceUri());
    }
    for (const auto& attribute : xml.attributes()) {
        if (attribute.name() != u"href")
            tag += attribute_text(attribute.qualifiedName(), attribute.value());
        else if (const QString embedded = embed(attribute.value().toString()); !embedded.isEmpty())
            tag += attribute_text(attribute.qualifiedName(), embedded);
    }
    return tag + (empty ? "/>" : ">");
}

/// Qt's renderer opens what a drawing's pictures and style sheets name, and a pipe there would hold it for as long as
/// nobody writes to it, so the drawing is drawn from what it holds alone: a picture keeps only what it embeds, and
/// processing instructions and the document type go. An entity that the document type declared is then undeclared,
/// and the drawing is refused as one that cannot be read.
QByteArray self_contained(QString text, const std::function<QString(const QString&)>& embed)
{
    for (int pass = 0; pass < 2; ++pass) {
        QXmlStreamReader xml(text);
        QString kept;
        qsizetype copied = 0;
        // Where a token ends is known, and where it starts is looked for back from there: a reader counts what it has
        // read ahead, and no markup that starts one of these is allowed inside it.
        const auto replace = [&](const QString& start, qsizetype end, const QString& with) {
            const qsizetype from = std::max(copied, text.lastIndexOf(start, end - 1));
            kept += QStringView(text).sliced(copied, from - copied);
            kept += with;
            copied = end;
        };
        bool restart = false;
        while (!xml.atEnd() && !restart) {
            const auto token = xml.readNext();
            const auto end = static_cast<qsizetype>(xml.characterOffset());
            if (token == QXmlStreamReader::StartDocument && !xml.documentVersion().isEmpty()) {
                // Written again in UTF-8, so that no declared encoding may stay.
                replace("<?xml", text.indexOf(u"?>") + 2, {});
            } else if (token == QXmlStreamReader::ProcessingInstruction) {
                replace("<?", end, {});
            } else if (token == QXmlStreamReader::DTD) {
                replace("<!DOCTYPE", end, {});
                restart = true;
            } else if (token == QXmlStreamReader::StartElement && xml.name() == u"image") {
                replace("<", end, picture_tag(xml, QStringView(text).sliced(0, end).endsWith(u"/>"), embed));
            }
        }
        if (restart) {
            text = kept + text.sliced(copied);
            continue;
        }
        if (xml.hasError())
            break;
        return (kept + text.sliced(copied)).toUtf8();
    }
    throw ValueError(UNREADABLE_DRAWING);
}

DecodedPicture read_drawing(QImageReader& reader, const PictureOptions& options, Budget& budget)
{
    QIODevice* device = reader.device();
    if (!device || (!device->isSequential() && !device->seek(0)))
        return {};
    const QByteArray bytes = device->read(MAX_DRAWING_BYTES + 1);
    if (bytes.size() > MAX_DRAWING_BYTES)
        throw ValueError(DRAWING_TOO_LARGE);
    if (bytes.startsWith("\x1f\x8b"))
        throw ValueError(COMPRESSED_DRAWING);
    const QString text = decoded_text(bytes);

    // Its size first, without its pictures, so that they are read at no more than the size at which it is drawn.
    QByteArray bare = self_contained(text, [](const QString&) { return QString(); });
    QBuffer bare_source(&bare);
    QImageReader sizer(&bare_source, "svg");
    const QSize size = sizer.size();
    if (!size.isValid())
        return {};
    const QSize shown = drawn_size(size, options);
    budget.charge(pixels_of_size(shown));

    const int side = std::max(shown.width(), shown.height());
    QByteArray drawing =
        self_contained(text, [&](const QString& href) { return embedded_picture(href, side, budget); });
    QBuffer source(&drawing);
    QImageReader renderer(&source, "svg");
    renderer.setScaledSize(shown);
    return {.image = renderer.read(), .size = size};
}

/// Whether the PNG has 16 bits to a channel, as its header says.
bool is_deep_png(QIODevice& device)
{
    constexpr qint64 BIT_DEPTH_AT = 24;
    const QByteArray header = head_of(device, BIT_DEPTH_AT + 1);
    return header.size() > BIT_DEPTH_AT && header[BIT_DEPTH_AT] == 16;
}

/// Qt reads a PNG of 16 bits a channel at 8 bytes a pixel, which for a 48 million pixel photo is more than the
/// decoder's memory limit leaves; libpng hands back its 8 bits a channel at once instead. In the form that Qt scales
/// as it stands, since Qt would otherwise scale a converted copy of the whole picture.
QImage read_deep_png(QIODevice& device)
{
    if (!device.seek(0))
        return {};
    const QByteArray bytes = device.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes.constData(), static_cast<std::size_t>(bytes.size())) == 0)
        return {};
    const bool opaque = (png.format & PNG_FORMAT_FLAG_ALPHA) == 0;
    // Such a file without a word of its gamma is meant as Qt takes it: its channels' upper bytes as they stand.
    png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height),
                 opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || png_image_finish_read(&png, nullptr, image.bits(), image.bytesPerLine(), nullptr) == 0) {
        png_image_free(&png);
        return {};
    }
    if (!opaque) {
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::transform(row, row + image.width(), row, [](QRgb pixel) { return qPremultiply(pixel); });
        }
    }
    return image;
}

DecodedPicture decode(QImageReader& reader, const PictureOptions& options, Budget& budget)
{
    QImageReader::setAllocationLimit(ALLOCATION_LIMIT_MIB);
    reader.setAutoTransform(options.auto_transform);
    const QByteArray format = reader.format();
    if (is_drawing(format))
        return read_drawing(reader, options, budget);

    const QSize stored = reader.size();
    if (!stored.isValid()) {
        // Bounded by Qt's allocation limit alone while it decodes.
        QImage image = reader.read();
        if (image.isNull())
            return {};
        budget.charge(pixels_of_size(image.size()));
        const QSize size = image.size();
        return {.image = image.scaled(shown_size(size, options), Qt::KeepAspectRatio, Qt::SmoothTransformation),
                .size = size};
    }
    const bool turned =
        options.auto_transform && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize size = turned ? stored.transposed() : stored;
    const QSize shown = shown_size(size, options);
    const QSize stored_shown = turned ? shown.transposed() : shown;

    // A progressive JPEG keeps the whole picture's coefficients however small it decodes to, which only the memory
    // limit bounds.
    if (shown != size && (format == "jpeg" || format == "jpg")) {
        budget.charge(jpeg_decode_pixels(stored, stored_shown) + pixels_of_size(shown));
        reader.setScaledSize(stored_shown);
        return {.image = reader.read(), .size = size};
    }
    budget.charge(pixels_of_size(size) + (shown == size ? 0 : pixels_of_size(shown)));
    const bool as_stored = !options.auto_transform || reader.transformation() == QImageIOHandler::TransformationNone;
    QImage image =
        format == "png" && as_stored && is_deep_png(*reader.device()) ? read_deep_png(*reader.device()) : reader.read();
    if (!image.isNull() && image.size() != shown) {
        // Into the form that Qt scales as it stands, in place where it can: Qt would otherwise scale a converted copy.
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return {.image = std::move(image), .size = size};
}

} // namespace

QSize drawn_size(QSize size, const PictureOptions& options)
{
    const bool grows = options.grow_drawing && options.fit.isValid() && !options.fit.isEmpty() && !size.isEmpty();
    return shown_size(grows ? size.scaled(options.fit, Qt::KeepAspectRatio).expandedTo({1, 1}) : size, options);
}

QSize shown_size(QSize size, const PictureOptions& options)
{
    QSize shown = size;
    if (options.fit.isValid() && !options.fit.isEmpty()) {
        const auto mode = options.cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
        const QSize scaled = size.scaled(options.fit, mode).expandedTo({1, 1});
        shown = scaled.width() < size.width() ? scaled : size;
    }
    if (pixels_of_size(shown) > MAX_PICTURE_PIXELS) {
        const double scale = std::sqrt(double(MAX_PICTURE_PIXELS) / double(pixels_of_size(shown)));
        shown = QSize(int(shown.width() * scale), int(shown.height() * scale)).expandedTo({1, 1});
    }
    return shown;
}

std::string data_url_of(std::string_view mime_type, std::string_view bytes)
{
    return fmt::format("data:{};base64,{}", mime_type, encode_base64(bytes));
}

std::string_view data_url_payload(std::string_view data_url)
{
    const auto comma = data_url.find(',');
    if (comma == std::string_view::npos)
        throw ValueError("Not a valid data url");
    if (!contains_text(data_url.substr(0, comma), ";base64"))
        throw ValueError("Unsupported data url. Supported data urls are base64");
    return data_url.substr(comma + 1);
}

std::optional<std::string> wrapped_base64_bytes(std::string_view base64)
{
    std::string unwrapped(base64);
    std::erase_if(unwrapped, [](char character) { return is_one_of(character, WHITESPACE); });
    return decode_base64(unwrapped);
}

std::optional<std::string> data_url_bytes(std::string_view data_url)
{
    try {
        return wrapped_base64_bytes(data_url_payload(data_url));
    } catch (const ValueError&) {
        return std::nullopt;
    }
}

std::string picture_format(QImageReader& reader)
{
    return reader.format().toLower().toStdString();
}

DecodedPicture decode_picture(QImageReader& reader, const PictureOptions& options)
{
    // The reader forgets the format once it has read.
    const std::string format = picture_format(reader);
    Budget budget;
    auto decoded = decode(reader, options, budget);
    decoded.format = format;
    return decoded;
}

QSize stated_size(QByteArrayView head)
{
    const auto byte = [&](qsizetype at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(head[at])); };
    const auto word = [&](qsizetype at) { return byte(at) << 8U | byte(at + 1); };
    // Invalid where a side is none, or more than a side can be.
    const auto sized = [](std::uint32_t width, std::uint32_t height) {
        constexpr auto MOST = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
        if (width == 0 || height == 0 || width > MOST || height > MOST)
            return QSize();
        return QSize(static_cast<int>(width), static_cast<int>(height));
    };
    constexpr QByteArrayView PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);
    if (head.startsWith(PNG_SIGNATURE)) {
        // The first chunk is the header: its length, its type, then the width and height in four bytes each.
        constexpr qsizetype TYPE_AT = 12;
        constexpr qsizetype WIDTH_AT = 16;
        constexpr qsizetype HEIGHT_AT = 20;
        if (head.size() < HEIGHT_AT + 4 || head.sliced(TYPE_AT, 4) != "IHDR")
            return {};
        const auto long_word = [&](qsizetype at) { return word(at) << 16U | word(at + 2); };
        return sized(long_word(WIDTH_AT), long_word(HEIGHT_AT));
    }
    if (!head.startsWith("\xff\xd8"))
        return {};
    // Segment by segment past the camera's, to the frame header, whatever its coding: its height, then its width.
    qsizetype at = 2;
    while (at + 4 <= head.size()) {
        if (byte(at) != 0xFF)
            return {};
        const auto marker = byte(at + 1);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && at + 9 <= head.size())
            return sized(word(at + 7), word(at + 5));
        if (frame)
            return {};
        at += 2 + word(at + 2);
    }
    return {};
}

} // namespace brackwood
