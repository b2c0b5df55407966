#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/text.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace brackwood {

struct SkippedBackup;

/// The profiles document in memory, and the file that it came from. Any thread may take the document; the rest is for
/// the GUI thread. An operation that fails changes nothing.
class ProfileStore {
public:
    /// An empty object until a read succeeds.
    std::shared_ptr<const Json> document() const { return document_.load(); }
    /// The file last read or written.
    const std::optional<fs::path>& path() const { return path_; }
    bool is_modified() const { return is_modified_; }

    /// Whether somebody else has written the file since. One that was deleted has nothing to lose, and does not count.
    bool has_changed_on_disk() const;

    /// Answers whether the file holds a document that the launcher can use, though some of its records may not be.
    /// Throws as `read_profile_file` does. Given a `pause`, a file that cannot be parsed is read once more after it,
    /// for another program may have been in the middle of writing it.
    bool read(const fs::path& path, std::chrono::milliseconds pause = {});
    void write(const fs::path& path, bool create_backup,
               const std::function<void(const SkippedBackup&)>& backup_skipped = {});

    /// Adopts the document, and takes the earlier one back unless `save` answers true. While `save` runs, a write
    /// throws `ProfileFileChanged` rather than replace a file that somebody else has written since it was read.
    bool commit(Json document, const std::function<bool()>& save);

private:
    struct FileStamp {
        fs::file_time_type modified;
        std::uintmax_t size = 0;

        static std::optional<FileStamp> of(const fs::path& path);
        bool operator==(const FileStamp&) const = default;
    };

    void mark_as_saved(const fs::path& path, const std::optional<FileStamp>& stamp);

    std::atomic<std::shared_ptr<const Json>> document_ = std::make_shared<const Json>(Json::object());
    std::optional<fs::path> path_;
    std::optional<FileStamp> stamp_;
    bool is_modified_ = false;
    bool guards_file_ = false;
};

} // namespace brackwood
