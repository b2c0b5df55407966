/*
 * Encodes bytes as base64, wraps them as image data URLs, and decodes base64 strictly, answering
 * with nothing for malformed text.
 */
#include "core_lib/common/data_url.hpp"

#include "core_lib/common/exception.hpp"

#include <QByteArray>
#include <fmt/format.h>

namespace brackwood {

std::string encode_base64(std::string_view bytes)
{
    return QByteArrayView(bytes).toByteArray().toBase64().toStdString();
}

std::optional<std::string> decode_base64(std::string_view text)
{
    // Without this flag Qt skips characters outside the alphabet instead of failing.
    const auto result =
        QByteArray::fromBase64Encoding(QByteArrayView(text).toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    // Qt accepts text that lacks its padding, so the length is tested too: "TQ==" passes, "TQ"
    // does not.
    if (!result || text.size() % 4 != 0)
        return std::nullopt;
    return result.decoded.toStdString();
}

std::string bytes_to_data_url(std::string_view image_data, std::string_view mime_type)
{
    if (image_data.empty())
        throw ValueError("image_data cannot be empty");
    if (!mime_type.starts_with("image/"))
        throw ValueError("mime_type must be a valid image MIME type");
    return fmt::format("data:{};base64,{}", mime_type, encode_base64(image_data));
}

} // namespace brackwood
