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

/// The launcher's own folders in the work directory, in the order in which each launcher looks for one to lock where
/// the top of the folder cannot be locked: every launcher of the folder finds the same one.
constexpr std::array<const char*, 8> KNOWN_FOLDERS{"data", "game",    "temp",     "config",
                                                   "log",  "plugins", "profiles", "runtimes"};

/// The first of the known folders that is a folder of the work directory's own, not a link, and can be written.
std::optional<fs::path> writable_known_folder(const fs::path& work_dir)
{
    for (const auto* name : KNOWN_FOLDERS) {
        const auto folder = work_dir / name;
        std::error_code unknown;
        if (fs::symlink_status(folder, unknown).type() == fs::file_type::directory && can_write_in(folder))
            return folder;
    }
    return std::nullopt;
}

/// Far more than a work directory holds: the folders that the launcher makes are a handful.
constexpr std::size_t MOST_ENTRIES_LOOKED_AT = 1000;

/// Whether this process could write anything that another launcher of the folder would: in the folder itself, or in
/// one of the folders in it, as where the top belongs to another user or is a read-only mount with others inside.
bool can_write_anything(const fs::path& work_dir)
{
    if (can_write_in(work_dir))
        return true;
    // By name, since a folder that can be entered but not read lists nothing, though what is in it may be written.
    for (const auto* name : KNOWN_FOLDERS) {
        std::error_code unknown;
        if (fs::is_directory(work_dir / name, unknown) && can_write_in(work_dir / name))
            return true;
    }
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
    WorkDirClaim claim;
    auto attempt = lock_in(work_dir, claim.top_);
    // Whatever stands at the name of the lock at the top keeps every launcher out. Else the folder inside is locked
    // too, whatever the top gave: a launcher of another user, to whom the top can be entered but neither read nor
    // written, has only that one, and would otherwise never meet one that holds the top.
    if (attempt.outcome != Outcome::Held && !attempt.obstacle) {
        if (const auto folder = writable_known_folder(work_dir)) {
            auto inside = lock_in(*folder, claim.inside_);
            // What stands in the way inside keeps out only the launchers that can lock nothing else: they meet here.
            const bool instead =
                attempt.outcome == Outcome::Failed && (inside.outcome == Outcome::Taken || inside.obstacle);
            if (inside.outcome == Outcome::Held || instead)
                attempt = std::move(inside);
        }
    }
    switch (attempt.outcome) {
    case Outcome::Taken:
        return claim;
    case Outcome::Held:
        return already_running(folders, qt);
    case Outcome::Failed:
        break;
    }
    if (attempt.obstacle)
        return refused(folders, qt, *attempt.failure, *attempt.obstacle,
                       tr_key("Brackwood could not take launcher.lock in this folder:\n{path}\n\n"
                              "{reason}\n\nWithout it, another launcher could undo the changes "
                              "of this one, so Brackwood will not start here. If no program "
                              "uses launcher.lock, move it away, then start Brackwood again."));
    return refused(folders, qt, *attempt.failure, work_dir / LOCK_FILE_NAME,
                   tr_key("Brackwood could not lock this folder:\n{path}\n\n{reason}\n\nWithout a lock, another "
                          "launcher could undo the changes of this one, so Brackwood will not start here. Let "
                          "Brackwood write in this folder, or start it with a work directory of your own."));
}

WorkDirClaim::Attempt WorkDirClaim::lock_in(const fs::path& folder, FolderLocks& locks)
{
    const auto path = folder / LOCK_FILE_NAME;
    // Both locks, where the system gives them: the folder itself needs no write anywhere, and launcher.lock is what a
    // file system without locks on folders, and an earlier launcher, go by. It is made readable by every user, so that
    // the launcher of a user who cannot write here can still lock it.
    std::optional<std::system_error> failure;
    try {
        locks.file = FileLock::try_lock(path, {.others_may_lock = true});
        if (!locks.file)
            return {.outcome = Outcome::Held};
    } catch (const std::system_error& error) {
        if (is_obstacle(path))
            return {.outcome = Outcome::Failed, .failure = error, .obstacle = path};
        failure = error;
    }
    try {
        locks.folder = FileLock::try_lock_folder(folder);
        if (!locks.folder)
            return {.outcome = Outcome::Held};
    } catch (const std::system_error& error) {
        if (!failure)
            failure = error;
    }
    if (locks.file || locks.folder)
        return {.outcome = Outcome::Taken};
    return {.outcome = Outcome::Failed, .failure = failure};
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
                                   const fs::path& lock, const char* message)
{
    const auto& work_dir = folders.work_dir();
    WorkDirClaim claim;
    if (!can_write_anything(work_dir)) {
        fmt::print(stderr, "Unable to lock the work directory, which cannot be written to: {}\n", error.what());
        return claim;
    }
    fmt::print(stderr, "Unable to lock the work directory: {}\n", error.what());
    tell_before_start(folders, qt, tr_key("Folder Cannot Be Locked"), [&](const TranslationManager& i18n) {
        return i18n.translate(message,
                              {{"path", lock.parent_path().string()}, {"reason", why_not_taken(lock, error, i18n)}});
    });
    claim.refusal_ = EXIT_NO_WORK_DIR;
    return claim;
}

} // namespace brackwood
