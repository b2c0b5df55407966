#include "manager/profiles/store.hpp"

#include "core_lib/game/profile_file.hpp"
#include "manager/profiles/readable.hpp"

#include <QScopeGuard>

#include <thread>

namespace brackwood {

bool ProfileStore::has_changed_on_disk() const
{
    const auto on_disk = path_ ? FileStamp::of(*path_) : std::nullopt;
    return on_disk && on_disk != stamp_;
}

bool ProfileStore::read(const fs::path& path, std::chrono::milliseconds pause)
{
    // Taken before the read, so that a write in between counts as a change.
    auto stamp = FileStamp::of(path);
    auto document = [&] {
        try {
            return profile_document::read_profile_file(path);
        } catch (const ProfileLoadException&) {
            if (pause <= std::chrono::milliseconds::zero())
                throw;
        }
        std::this_thread::sleep_for(pause);
        stamp = FileStamp::of(path);
        return profile_document::read_profile_file(path);
    }();
    if (!is_usable_document(document))
        return false;
    document_ = std::make_shared<const Json>(std::move(document));
    mark_as_saved(path, stamp);
    return true;
}

void ProfileStore::write(const fs::path& path, bool create_backup,
                         const std::function<void(const SkippedBackup&)>& backup_skipped)
{
    auto saved = document();
    // A file that older launchers wrote without settings gets them when it is first saved, and not before.
    if (!saved->contains("settings")) {
        auto completed = *saved;
        completed["settings"] = Json::object();
        saved = std::make_shared<const Json>(std::move(completed));
    }
    // Taken from the sibling, as a stamp taken after the replacement could be that of somebody else's write.
    std::optional<FileStamp> written;
    const auto check = [&](const fs::path& staged) {
        if (guards_file_ && path == path_ && has_changed_on_disk())
            throw profile_document::ProfileFileChanged();
        written = FileStamp::of(staged);
    };
    profile_document::create_or_save_profile_file(
        *saved, path, {.create_backup = create_backup, .backup_skipped = backup_skipped, .before_replace = check});
    document_ = std::move(saved);
    mark_as_saved(path, written);
}

bool ProfileStore::commit(Json document, const std::function<bool()>& save)
{
    const auto previous = document_.exchange(std::make_shared<const Json>(std::move(document)));
    const bool was_modified = std::exchange(is_modified_, true);
    guards_file_ = true;
    auto roll_back = qScopeGuard([&] {
        document_ = previous;
        is_modified_ = was_modified;
    });
    const auto unguard = qScopeGuard([&] { guards_file_ = false; });
    if (!save())
        return false;
    roll_back.dismiss();
    return true;
}

std::optional<ProfileStore::FileStamp> ProfileStore::FileStamp::of(const fs::path& path)
{
    std::error_code error;
    const FileStamp stamp{fs::last_write_time(path, error), fs::file_size(path, error)};
    return error ? std::nullopt : std::make_optional(stamp);
}

void ProfileStore::mark_as_saved(const fs::path& path, const std::optional<FileStamp>& stamp)
{
    path_ = path;
    stamp_ = stamp;
    is_modified_ = false;
}

} // namespace brackwood
