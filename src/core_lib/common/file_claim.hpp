#pragma once

#include "core_lib/common/text.hpp"
#include "core_lib/platform/platform.hpp"

namespace brackwood {

/// Marks a file as one that a living process is making. The mark goes when its holder ends, however it ends, so what a
/// killed process left half-made can be told from what another is making at this moment.
class FileClaim {
public:
    /// Absent when another holds the file, or when it is not there or cannot be opened.
    static std::optional<FileClaim> take(const fs::path& path);

private:
    explicit FileClaim(FileLock lock) : lock_(std::move(lock)) {}

    FileLock lock_;
};

} // namespace brackwood
