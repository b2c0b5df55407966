#include "app/work_dir_claim.hpp"

#include "core_lib/common/qstring.hpp"

namespace brackwood {
namespace {

/// Whatever stands at the lock's name that is not a plain file, which the lock never takes.
bool is_obstacle(const fs::path& lock)
{
    std::error_code unknown;
    const auto type = fs::symlink_status(lock, unknown).type();
    return type != fs::file_type::regular && type != fs::file_type::not_found && type != fs::file_type::none;
}

/// What the player can act on: the lock never follows a link, and takes nothing but a regular file.
QString why_not_taken(const fs::path& lock, const std::system_error& error, const TranslationManager& i18n)
{
    std::error_code unknown;
    switch (fs::symlink_status(lock, unknown).type()) {
    case fs::file_type::directory:
        return i18n.translate(tr_key("It is a folder."));
    case fs::file_type::symlink:
        return i18n.translate(tr_key("It is a link."));
    case fs::file_type::regular:
    case fs::file_type::not_found:
    case fs::file_type::none:
        return to_qt(error.code().message());
    default:
        return i18n.translate(tr_key("It is neither a file nor a folder."));
    }
}

/// Far more than a work directory holds: the folders that the launcher makes are a handful.
constexpr std::size_t MOST_ENTRIES_LOOKED_AT = 1000;

/// Whether this process could write anything that another launcher of the folder would: in the folder itself, or in
/// one of the folders in it, as where the top belongs to another user or is a read-only mount with others inside.
bool can_write_anything(const fs::path& work_dir)
{
    if (can_write_in(work_dir))
        return true;
    std::error_code unreadable;
    std::size_t looked_at = 0;
    for (fs::directory_iterator entry(work_dir, unreadable), end; !unreadable && entry != end;
         entry.increment(unreadable)) {
        if (++looked_at > MOST_ENTRIES_LOOKED_AT)
            return true; // Not a folder that can be told to be safe.
        std::error_code unknown;
        if (fs::is_directory(entry->path(), unknown) && can_write_in(entry->path()))
            return true;
    }
    return false;
}

} // namespace

WorkDirClaim WorkDirClaim::take(const App& folders, QtArguments& qt)
{
    const auto& work_dir = folders.work_dir();
    const auto path = work_dir / LOCK_FILE_NAME;
    WorkDirClaim claim;
    // Both locks, where the system gives them: the folder itself needs no write anywhere, and launcher.lock is what a
    // file system without locks on folders, and an earlier launcher, go by.
    std::optional<std::system_error> failure;
    try {
        claim.lock_ = FileLock::try_lock(path);
        if (!claim.lock_)
            return already_running(folders, qt);
    } catch (const std::system_error& error) {
        if (is_obstacle(path))
            return refused(folders, qt, error,
                           tr_key("Brackwood could not take launcher.lock in this folder:\n{path}\n\n"
                                  "{reason}\n\nWithout it, another launcher could undo the changes "
                                  "of this one, so Brackwood will not start here. If no program "
                                  "uses launcher.lock, move it away, then start Brackwood again."));
        failure = error;
    }
    try {
        claim.folder_lock_ = FileLock::try_lock_folder(work_dir);
        if (!claim.folder_lock_)
            return already_running(folders, qt);
    } catch (const std::system_error&) {
        if (!failure)
            return claim;
    }
    if (claim.lock_ || claim.folder_lock_)
        return claim;
    return refused(folders, qt, *failure,
                   tr_key("Brackwood could not lock this folder:\n{path}\n\n{reason}\n\nWithout a lock, another "
                          "launcher could undo the changes of this one, so Brackwood will not start here. Let "
                          "Brackwood write in this folder, or start it with a work directory of your own."));
}

WorkDirClaim WorkDirClaim::already_running(const App& folders, QtArguments& qt)
{
    const auto& work_dir = folders.work_dir();
    fmt::print(stderr, "Another launcher is running with the work directory {}.\n", work_dir);
    tell_before_start(folders, qt, tr_key("Already Running"), [&](const TranslationManager& i18n) {
        return i18n.translate(tr_key("Brackwood is already running with this folder:\n{path}"),
                              {{"path", work_dir.string()}});
    });
    WorkDirClaim claim;
    claim.refusal_ = EXIT_SUCCESS;
    return claim;
}

WorkDirClaim WorkDirClaim::refused(const App& folders, QtArguments& qt, const std::system_error& error,
                                   const char* message)
{
    const auto& work_dir = folders.work_dir();
    WorkDirClaim claim;
    if (!can_write_anything(work_dir)) {
        fmt::print(stderr, "Unable to lock the work directory, which cannot be written to: {}\n", error.what());
        return claim;
    }
    fmt::print(stderr, "Unable to lock the work directory: {}\n", error.what());
    tell_before_start(folders, qt, tr_key("Folder Cannot Be Locked"), [&](const TranslationManager& i18n) {
        return i18n.translate(
            message, {{"path", work_dir.string()}, {"reason", why_not_taken(work_dir / LOCK_FILE_NAME, error, i18n)}});
    });
    claim.refusal_ = EXIT_NO_WORK_DIR;
    return claim;
}

} // namespace brackwood
