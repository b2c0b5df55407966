#pragma once

#include "core_lib/common/text.hpp"
#include "core_lib/platform/platform.hpp"

namespace brackwood {

/// A record that this process is making a file or a folder, kept in the launcher's own folder of claims. It is made
/// before anything stands at the path and stays on the disk however the process ends, while its lock goes with the
/// process. So what a killed process began can be told from what a living one is making, and from a player's file
/// that happens to have such a name: only what a record names is ever cleared, and only once its maker is gone.
class FileClaim {
public:
    enum class Kind { File, Folder };

    /// Records `path`, where nothing stands yet, as this process's to make. Throws `std::system_error`.
    explicit FileClaim(const fs::path& path, Kind kind = Kind::File);
    /// The record goes once nothing stands at the path. Otherwise it stays, and a later sweep clears what was left.
    ~FileClaim();
    FileClaim(const FileClaim&) = delete;
    FileClaim& operator=(const FileClaim&) = delete;

    /// Something stood at the path before this could make it, and so is another's: the record goes at once.
    void disown();

private:
    fs::path path_;
    fs::path record_;
    std::optional<FileLock> lock_;
};

/// The launcher's own folder, which holds nothing but records. It is set before anything is written.
void set_claims_folder(fs::path folder);
fs::path claims_folder();

/// Clears what killed processes began in `folder`: each file or folder that one of their records names there.
void remove_abandoned(const fs::path& folder);

/// The same for every record in the folder of claims.
void remove_all_abandoned();

} // namespace brackwood
