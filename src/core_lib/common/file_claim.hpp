#pragma once

#include "core_lib/common/text.hpp"

#include <cstdio>
#include <memory>

namespace brackwood {

/// Marks a file as one that a living process is making. The mark goes when its holder ends, however it ends, so what a
/// killed process left half-made can be told from what another is making at this moment.
class FileClaim {
public:
    /// Absent when another holds the file, or when it cannot be opened.
    static std::optional<FileClaim> take(const fs::path& path);

private:
    using Stream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

    explicit FileClaim(Stream stream) : stream_(std::move(stream)) {}

    Stream stream_;
};

} // namespace brackwood
