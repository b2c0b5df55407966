#include "core_lib/common/file_claim.hpp"

namespace brackwood {

std::optional<FileClaim> FileClaim::take(const fs::path& path)
{
    try {
        auto lock = FileLock::try_lock(path, {.create = false});
        return lock ? std::optional(FileClaim(std::move(*lock))) : std::nullopt;
    } catch (const std::system_error&) {
        return std::nullopt; // Gone, or not ours to open: either way nobody's claim can be taken on it.
    }
}

} // namespace brackwood
