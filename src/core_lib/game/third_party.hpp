#pragma once

#include <string>

namespace brackwood {

inline constexpr const char* MC_HEADS_HEAD_ENDPOINT = "https://api.mcheads.org/head/{username}/{size}";
inline constexpr int MIN_HEAD_SIZE = 32;
inline constexpr int MAX_HEAD_SIZE = 256;

/// Throws `ValueError` for a size out of range.
std::string get_minecraft_head_url(const std::string& username, int size = MAX_HEAD_SIZE);

/// The bytes of a picture of the player's head. `timeout` is in seconds. Throws `ThirdPartyAPIException`.
std::string get_minecraft_head(const std::string& username, int size = MAX_HEAD_SIZE, double timeout = 10.0);

} // namespace brackwood
