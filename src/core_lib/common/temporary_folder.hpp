#pragma once

#include "core_lib/common/file_claim.hpp"

namespace brackwood {

/// A new folder that only its owner can enter. It is removed, with all in it, when this goes. It is claimed from before
/// it is made, so that `remove_abandoned` of its parent clears it once a killed process has left it.
class TemporaryFolder {
public:
    /// Its name is `prefix` and a random part. `parent` is created when it is missing.
    explicit TemporaryFolder(std::string_view prefix, const fs::path& parent = fs::temp_directory_path());
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    /// Absolute.
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    std::optional<FileClaim> claim_;
};

} // namespace brackwood
