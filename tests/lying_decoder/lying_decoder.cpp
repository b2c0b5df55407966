// Takes the launcher's requests as its picture decoder does, and answers every picture with the lie that its argument
// names, as a decoder that a picture took over might:
//   form     a 6324 x 6324 picture of 16 bytes a pixel, which no decoder writes
//   size     a 6324 x 6324 picture of 4 bytes a pixel, whatever size was asked for
//   garbage  a megabyte of noise, then nothing more
//   length   a header's length of 0xFFFFFFF0, then nothing more
//   silence  the header of a 128 px icon, then nothing more
//   more     a 128 px icon with more bytes than its header declares
//   says     a refusal in words that the decoder never says, which the player would read
//   deaf     nothing: it reads none of what it is asked, and never answers
//   colours  a header of a few bytes that counts 0xFFFFFFF0 colours in its table
// Its pixels are sent for real, so that a launcher that believed the header would take them.

#include "core_lib/qt/picture_answer.hpp"

#include <QDataStream>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {

using namespace brackwood;

constexpr int LARGE_SIDE = 6324;
constexpr int ICON_SIDE = 128;

void send(const char* data, std::size_t size)
{
    if (std::fwrite(data, 1, size, stdout) != size)
        std::exit(1);
}

void send_zeros(std::uint64_t count)
{
    static const std::string zeros(std::size_t{1} << 20, '\0');
    for (; count > 0; count -= std::min<std::uint64_t>(count, zeros.size()))
        send(zeros.data(), std::min<std::uint64_t>(count, zeros.size()));
}

/// Its header, then as many bytes as it declares and `extra` more, then the end of an answer.
void send_picture(QImage::Format format, int side, int bytes_per_pixel, std::uint64_t extra = 0)
{
    const AnswerHeader header{.answer = Answer::Decoded,
                              .size = {side, side},
                              .format = "png",
                              .image_format = format,
                              .image_size = {side, side},
                              .bytes_per_line = qint64{side} * bytes_per_pixel};
    const QByteArray framed = framed_header(header);
    send(framed.constData(), std::size_t(framed.size()));
    send_zeros(std::uint64_t(header.bytes_per_line) * side + extra);
    send(reinterpret_cast<const char*>(&ANSWER_END), sizeof(ANSWER_END));
}

[[noreturn]] void fall_silent()
{
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

void lie(const std::string& how)
{
    if (how == "form") {
        send_picture(QImage::Format_RGBA32FPx4, LARGE_SIDE, 16);
    } else if (how == "size") {
        send_picture(QImage::Format_ARGB32_Premultiplied, LARGE_SIDE, 4);
    } else if (how == "more") {
        send_picture(QImage::Format_ARGB32_Premultiplied, ICON_SIDE, 4, 4096);
    } else if (how == "says") {
        const QByteArray framed = framed_header({.answer = Answer::Refused, .refused = "Sign in again at example.com"});
        send(framed.constData(), std::size_t(framed.size()));
        send(reinterpret_cast<const char*>(&ANSWER_END), sizeof(ANSWER_END));
    } else if (how == "colours") {
        // Laid out as the header is, up to the colour table, whose count alone follows.
        QByteArray header;
        QDataStream stream(&header, QIODevice::WriteOnly);
        stream.setVersion(ANSWER_STREAM_VERSION);
        stream << quint8(Answer::Decoded) << QString() << QSize(ICON_SIDE, ICON_SIDE) << QByteArray("png")
               << qint32(QImage::Format_Indexed8) << QSize(ICON_SIDE, ICON_SIDE) << qint64(ICON_SIDE)
               << quint32(0xFFFF'FFF0);
        const auto length = quint32(header.size());
        send(reinterpret_cast<const char*>(&length), sizeof(length));
        send(header.constData(), std::size_t(header.size()));
        send(reinterpret_cast<const char*>(&ANSWER_END), sizeof(ANSWER_END));
    } else if (how == "garbage") {
        std::mt19937 noise(7);
        std::string bytes(std::size_t{1} << 20, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(noise());
        send(bytes.data(), bytes.size());
        fall_silent();
    } else if (how == "length") {
        const quint32 length = 0xFFFF'FFF0;
        send(reinterpret_cast<const char*>(&length), sizeof(length));
        fall_silent();
    } else if (how == "silence") {
        const QByteArray framed = framed_header({.answer = Answer::Decoded,
                                                 .size = {ICON_SIDE, ICON_SIDE},
                                                 .format = "png",
                                                 .image_format = QImage::Format_ARGB32_Premultiplied,
                                                 .image_size = {ICON_SIDE, ICON_SIDE},
                                                 .bytes_per_line = ICON_SIDE * 4});
        send(framed.constData(), std::size_t(framed.size()));
        fall_silent();
    } else {
        std::fprintf(stderr, "lying_decoder: no such lie: %s\n", how.c_str());
        std::exit(2);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: lying_decoder form|size|garbage|length|silence|more|says|deaf|colours\n", stderr);
        return 2;
    }
    if (argv[1] == std::string("deaf"))
        fall_silent();
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    const QByteArray requests = input.readAll();
    QDataStream stream(requests);
    stream.setVersion(ANSWER_STREAM_VERSION);
    quint32 count = 0;
    stream >> count;
    for (quint32 index = 0; index < count; ++index)
        lie(argv[1]);
    std::fflush(stdout);
    return 0;
}
