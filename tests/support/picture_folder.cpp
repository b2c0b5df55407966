/*
 * Makes images for tests: plain pictures saved in the fixture's folder, and PNG bytes with extra
 * chunks spliced in. inflating_picture draws a small icon in memory, compresses a long run of zero
 * bytes and has with_chunks frame the result as valid chunks.
 */
#include "support/picture_folder.hpp"

#include "core_lib/common/qstring.hpp"

#include <QBuffer>
#include <QImage>

namespace brackwood {

fs::path PictureFolder::picture(const std::string& name, QSize size, QColor color, const char* format) const
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(to_qt(folder / name), format));
    return folder / name;
}

std::string with_chunks(std::string png, std::string_view type, std::string_view data, int times)
{
    // The CRC-32 that PNG uses, one bit at a time: 0U - (crc & 1U) is all ones when the low bit is
    // set and zero otherwise, so the polynomial is applied only for a set bit.
    const auto crc32 = [](std::string_view bytes) {
        std::uint32_t crc = 0xFFFFFFFFU;
        for (const unsigned char byte : bytes) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
        return ~crc;
    };
    const auto big_endian = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24U), static_cast<char>(value >> 16U),
                           static_cast<char>(value >> 8U), static_cast<char>(value)};
    };
    // The checksum covers the type and the data, but the length in front counts the data alone.
    const std::string body = std::string(type) + std::string(data);
    const auto chunk = big_endian(static_cast<std::uint32_t>(data.size())) + body + big_endian(crc32(body));
    std::string chunks;
    for (int time = 0; time < times; ++time)
        chunks += chunk;
    // Comes to 33. The header chunk must stay first, so nothing may be inserted earlier.
    constexpr std::size_t after_header = 8 + 8 + 13 + 4; // The signature, then the header chunk.
    return png.insert(after_header, chunks);
}

std::string inflating_picture(int chunks)
{
    QImage icon(128, 128, QImage::Format_RGB32);
    icon.fill(Qt::red);
    QBuffer png;
    EXPECT_TRUE(png.open(QIODevice::WriteOnly) && icon.save(&png, "PNG"));
    // Qt's compression is zlib's stream after four bytes of the length.
    constexpr int INFLATED = 8'000'000 - 64;
    const QByteArray text = qCompress(QByteArray(INFLATED, '\0'), 9).sliced(4);
    // A zTXt chunk holds a keyword, a zero byte that ends it, a zero byte for the compression
    // method, then the zlib stream.
    return with_chunks(png.data().toStdString(), "zTXt", std::string("Comment") + '\0' + '\0' + text.toStdString(),
                       chunks);
}

} // namespace brackwood
