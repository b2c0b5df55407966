#include "core_lib/common/file_claim.hpp"

#include "core_lib/platform/platform.hpp"

namespace brackwood {

std::optional<FileClaim> FileClaim::take(const fs::path& path)
{
    Stream stream(open_for_reading(path), std::fclose);
    if (!stream || !try_lock_file(stream.get()))
        return std::nullopt;
    return FileClaim(std::move(stream));
}

} // namespace brackwood
