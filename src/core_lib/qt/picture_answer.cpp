#include "core_lib/qt/picture_answer.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/i18n.hpp"
#include "core_lib/qt/picture_decoder.hpp"

#include <algorithm>

namespace brackwood {

const char* const UNREADABLE_ANSWER = tr_key("The picture's decoder handed back what cannot be read.");
const char* const OTHER_BYTES_THAN_DECLARED = tr_key("The picture's decoder handed back other bytes than it declared.");

namespace {

const char* const OTHER_FORM = tr_key("The picture's decoder handed back a picture in a form that it never writes.");
const char* const LARGER_THAN_ASKED =
    tr_key("The picture's decoder handed back a picture larger than the one asked for.");

/// What Qt's readers give at no more than four bytes a pixel, and what the decoder converts the rest to.
constexpr QImage::Format ANSWER_FORMS[] = {
    QImage::Format_Mono,
    QImage::Format_MonoLSB,
    QImage::Format_Indexed8,
    QImage::Format_Grayscale8,
    QImage::Format_RGB32,
    QImage::Format_ARGB32,
    QImage::Format_ARGB32_Premultiplied,
};

bool is_answer_form(qint32 format)
{
    return std::ranges::find(ANSWER_FORMS, static_cast<QImage::Format>(format)) != std::end(ANSWER_FORMS);
}

QDataStream& operator<<(QDataStream& stream, const AnswerHeader& header)
{
    return stream << quint8(header.answer) << header.refused << header.size << header.format << header.image_format
                  << header.image_size << header.bytes_per_line << header.colour_table;
}

/// As the stream writes a list, but never more than a picture's colours: the stream's own reading of a list would
/// first reserve room for as many as its count says.
void read_colour_table(QDataStream& stream, QList<QRgb>& table)
{
    constexpr quint32 MOST_COLOURS = 256;
    quint32 count = 0;
    stream >> count;
    if (count > MOST_COLOURS) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    table.resize(count);
    for (QRgb& colour : table)
        stream >> colour;
}

QDataStream& operator>>(QDataStream& stream, AnswerHeader& header)
{
    quint8 answer = 0;
    stream >> answer >> header.refused >> header.size >> header.format >> header.image_format >> header.image_size >>
        header.bytes_per_line;
    read_colour_table(stream, header.colour_table);
    header.answer = static_cast<Answer>(answer);
    if (answer > quint8(Answer::OutOfMemory))
        stream.setStatus(QDataStream::ReadCorruptData);
    return stream;
}

/// As `QImage` lays out its rows, each a whole number of 32 bit words.
qint64 bytes_per_line_of(QImage::Format format, int width)
{
    const qint64 depth = QImage::toPixelFormat(format).bitsPerPixel();
    return (width * depth + 31) / 32 * 4;
}

/// No larger on either side than what the decoder makes of a picture of the size that it says, for what was asked. A
/// request with a size to fit within bounds the answer whatever size it says; one that covers a screen or keeps the
/// picture's own is bounded by `MAX_PICTURE_PIXELS` through that size.
bool within_asked(const AnswerHeader& header, const PictureOptions& asked)
{
    if (!header.size.isValid() || header.size.isEmpty() || header.image_size.isEmpty())
        return false;
    // What a drawing may grow to is still within the fit that was asked for, so it bounds a raster's answer too.
    const QSize most = drawn_size(header.size, asked);
    return header.image_size.width() <= most.width() && header.image_size.height() <= most.height();
}

} // namespace

QImage in_answer_form(QImage image)
{
    if (image.isNull() || is_answer_form(image.format()))
        return image;
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

QByteArray framed_header(const AnswerHeader& header)
{
    QByteArray bytes(sizeof(quint32), '\0');
    QDataStream stream(&bytes, QIODevice::WriteOnly | QIODevice::Append);
    stream.setVersion(ANSWER_STREAM_VERSION);
    stream << header;
    const auto length = quint32(bytes.size() - sizeof(quint32));
    std::memcpy(bytes.data(), &length, sizeof(length));
    return bytes;
}

std::optional<AnswerHeader> read_header(const QByteArray& bytes)
{
    AnswerHeader header;
    QDataStream stream(bytes);
    stream.setVersion(ANSWER_STREAM_VERSION);
    stream >> header;
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return std::nullopt;
    return header;
}

std::optional<std::string> refusal_of(const AnswerHeader& header, const PictureOptions& asked)
{
    // What it says is shown to the player, so it may say only what the decoder says.
    if (header.answer == Answer::Refused &&
        std::ranges::find(DECODER_REFUSALS, to_std(header.refused)) == DECODER_REFUSALS.end())
        return UNREADABLE_ANSWER;
    if (header.answer != Answer::Decoded)
        return std::nullopt;
    if (!is_answer_form(header.image_format))
        return OTHER_FORM;
    const auto format = static_cast<QImage::Format>(header.image_format);
    const bool indexed =
        format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
    const qsizetype colours = indexed ? qsizetype{1} << QImage::toPixelFormat(format).bitsPerPixel() : 0;
    if (header.colour_table.size() > colours)
        return OTHER_FORM;
    if (!within_asked(header, asked))
        return LARGER_THAN_ASKED;
    if (header.bytes_per_line != bytes_per_line_of(format, header.image_size.width()))
        return OTHER_BYTES_THAN_DECLARED;
    return std::nullopt;
}

QImage declared_image(const AnswerHeader& header)
{
    QImage image(header.image_size, static_cast<QImage::Format>(header.image_format));
    if (image.isNull() || image.bytesPerLine() != header.bytes_per_line)
        return {};
    image.setColorTable(header.colour_table);
    return image;
}

} // namespace brackwood
