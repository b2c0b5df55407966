#include "core_lib/common/file_claim.hpp"

namespace brackwood {

std::optional<FileClaim> FileClaim::take(const fs::path& path)
{
    try {
        if (auto lock = FileLock::try_lock(path, {.create = false}))
            return FileClaim(std::move(*lock));
    } catch (const std::system_error&) {
        // Gone, or not ours to open: either way nobody's claim can be taken on it.
    }
    return std::nullopt;
}

} // namespace brackwood
