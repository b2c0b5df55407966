#pragma once

#include "core_lib/qt/picture.hpp"

#include <atomic>
#include <cstdio>

// The decoder's process: a program of the launcher's own, beside it, that decodes the pictures that it is sent under a
// memory limit and hands each back as its pixels. The launcher watches it for time, and for memory where the system
// cannot limit it, and a picture during which it ends fails alone: the next ones go to a new one.

namespace brackwood {

/// What the decoder's process may take for its data: far more than a 48 million pixel photo takes to decode.
inline constexpr std::uint64_t DECODER_MEMORY_LIMIT = std::uint64_t{512} << 20;
/// How the decoder's process says, at its end, that it ran out of memory.
inline constexpr int DECODER_OUT_OF_MEMORY = 3;

/// The decoder's program, beside the running one.
std::filesystem::path picture_decoder_path();

/// In the decoder's process: answers the requests that `input` holds, to its end, on `output`. `out_of_memory` is set
/// by whatever sees an allocation fail while a picture is decoded, which then fails for that reason.
void serve_pictures(std::FILE* input, std::FILE* output, std::atomic<bool>& out_of_memory);

/// In the launcher: the pictures decoded by the decoder's processes.
std::vector<PictureResult> decode_in_decoder(std::span<const PictureRequest> requests);
/// The same by another command that speaks as the decoder does, such as one that a test makes answer wrongly.
std::vector<PictureResult> decode_in_decoder(std::span<const PictureRequest> requests,
                                             const std::vector<std::string>& command);

} // namespace brackwood
