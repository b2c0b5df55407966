#pragma once

#include "core_lib/qt/picture.hpp"

#include <QDataStream>

// What the decoder's process hands back for each picture, and what the launcher takes of it. A picture that took over
// the decoder may have it answer anything, so an answer is outside input like any other: it is held to the forms in
// which the decoder writes pixels, to the size that was asked for and to the bytes that it declares, before the
// launcher allocates anything for its pixels.
//
// Each answer is the length of its header, the header, the pixels that the header declares (for a decoded picture),
// and `ANSWER_END`, all as `QDataStream` writes them at `ANSWER_STREAM_VERSION`, the length and the end in the
// machine's own order.

namespace brackwood {

inline constexpr auto ANSWER_STREAM_VERSION = QDataStream::Qt_6_4;
/// A header holds a few names and at most a colour table of 256 entries.
inline constexpr quint32 MAX_HEADER_BYTES = 1 << 20;
/// Follows each answer, so that an answer of more bytes than it declared is told from the next.
inline constexpr quint32 ANSWER_END = 0xB2AC'E4D5;

enum class Answer : quint8 { Decoded, Undecodable, Refused, OutOfMemory };

struct AnswerHeader {
    Answer answer = Answer::Undecodable;
    QString refused;
    QSize size; ///< the picture's own, turned as it is shown
    QByteArray format;
    qint32 image_format = QImage::Format_Invalid;
    QSize image_size;
    qint64 bytes_per_line = 0;
    QList<QRgb> colour_table;
};

/// The decoded picture in a form in which the decoder hands back pixels: as it is, where it already has one, and
/// otherwise converted to the one of four bytes a pixel, with or without alpha.
QImage in_answer_form(QImage image);

/// The length and then the header.
QByteArray framed_header(const AnswerHeader& header);
/// Absent for bytes that hold no header, or more than one.
std::optional<AnswerHeader> read_header(const QByteArray& bytes);

/// Why the launcher does not take the answer for the picture that was asked for with `asked`, in words to be
/// translated; absent where it does. Looks at the header alone, so that nothing is allocated for an answer refused.
std::optional<std::string> refusal_of(const AnswerHeader& header, const PictureOptions& asked);
/// The picture that a header which `refusal_of` accepted declares, to be filled with the bytes that follow it.
QImage declared_image(const AnswerHeader& header);

/// When what came is not an answer at all: bytes that hold no header, or a length past `MAX_HEADER_BYTES`.
extern const char* const UNREADABLE_ANSWER;
/// When the pixels are followed by anything but `ANSWER_END`.
extern const char* const OTHER_BYTES_THAN_DECLARED;

} // namespace brackwood
