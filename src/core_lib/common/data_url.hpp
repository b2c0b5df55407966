#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brackwood {

std::string encode_base64(std::string_view bytes);

/// Absent for anything but standard, padded Base64.
std::optional<std::string> decode_base64(std::string_view text);

/// Throws `ValueError` for empty data or a type that is not an image's.
std::string bytes_to_data_url(std::string_view image_data, std::string_view mime_type = "image/png");

} // namespace brackwood
