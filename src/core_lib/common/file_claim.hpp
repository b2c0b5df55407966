#pragma once

#include "core_lib/common/text.hpp"
#include "core_lib/platform/platform.hpp"

namespace brackwood {

/// A record that this process is making a file or a folder, kept in the launcher's own folder of claims. It is made
/// before anything stands at the path and stays on the disk however the process ends, while its lock goes with the
/// process. So what a killed process began can be told from what a living one is making, and from a player's file
/// that happens to have such a name: only what a record names is ever cleared, only once its maker is gone, only what
/// the launcher itself made, where it makes it, and only while it is the very file or folder that was made.
class FileClaim {
public:
    enum class Kind { File, Folder };

    /// Records `path`, where nothing stands yet, as this process's to make. Throws `std::system_error`.
    explicit FileClaim(const fs::path& path, Kind kind = Kind::File);
    /// The record goes once nothing stands at the path. Otherwise it stays, and a later sweep clears what was left.
    ~FileClaim();
    FileClaim(const FileClaim&) = delete;
    FileClaim& operator=(const FileClaim&) = delete;

    /// Records the identity of what this process has made for the path: what stands there, or is about to be given its
    /// name. Until then the record clears nothing, so a failure here costs nothing but what a kill leaves.
    void made(const FileIdentity& identity);

    /// Something stood at the path before this could make it, and so is another's: the record goes at once.
    void disown();

private:
    fs::path path_;
    fs::path record_;
    std::string content_; ///< Of the record, before what it names was made.
    std::optional<FileLock> lock_;
};

/// The launcher's own folder, which holds nothing but records, and the work directory whose records it keeps. They are
/// set before anything is written. A path inside the work directory is recorded relative to it, so that the records in
/// a copy of the folder name the copy's own files, which they clear where no link on the way leads elsewhere. Any other
/// path is obeyed only by the folder of records that it was written in. A folder is only ever claimed, and cleared,
/// inside the parent of the folder of records: the launcher's `temp/`.
void set_claims_folder(fs::path folder, fs::path work_dir);
fs::path claims_folder();
fs::path claimed_work_dir();

/// Clears what killed processes began in `folder`: each staged sibling, or each workspace, that one of their records
/// names there.
void remove_abandoned(const fs::path& folder);

/// The same for every record in the folder of claims whose path lies in the work directory. A path outside it is left
/// to the next download into its folder, which is then one of this launcher's.
void remove_all_abandoned();

} // namespace brackwood
