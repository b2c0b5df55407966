#include "app/work_dir_claim.hpp"

#include "core_lib/common/qstring.hpp"

namespace brackwood {
namespace {

/// Whatever stands at the lock's name that is not a plain file of that name alone, which the lock never takes: a
/// file of other names as well is another's, whose mode the lock would otherwise change.
bool is_obstacle(const fs::path& lock)
{
    std::error_code unknown;
    const auto type = fs::symlink_status(lock, unknown).type();
    if (type == fs::file_type::regular)
        return fs::hard_link_count(lock, unknown) > 1 && !unknown;
    return type != fs::file_type::not_found && type != fs::file_type::none;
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
        if (is_obstacle(lock))
            return i18n.translate(tr_key("It is a file that has other names too (hard links)."));
        return to_qt(error.code().message());
    case fs::file_type::not_found:
    case fs::file_type::none:
        return to_qt(error.code().message());
    default:
        return i18n.translate(tr_key("It is neither a file nor a folder."));
    }
}

/// The launcher's own folders in the work directory. Where the top of the folder cannot be locked, a launcher makes its
/// `launcher.lock` in the first of these that it can write, and locks what it finds in each of the others.
constexpr std::array<const char*, 8> KNOWN_FOLDERS{"data", "game",    "temp",     "config",
                                                   "log",  "plugins", "profiles", "runtimes"};

/// A folder of the work directory's own, not a link, which is all that the launcher locks inside it.
bool is_own_folder(const fs::path& folder)
{
    std::error_code unknown;
    return fs::symlink_status(folder, unknown).type() == fs::file_type::directory;
}

/// The first of the known folders that is a folder of the work directory's own, and can be written.
std::optional<fs::path> writable_known_folder(const fs::path& work_dir)
{
    for (const auto* name : KNOWN_FOLDERS) {
        const auto folder = work_dir / name;
        if (is_own_folder(folder) && can_write_in(folder))
            return folder;
    }
    return std::nullopt;
}

/// For whatever stands at the name of the lock.
constexpr const char* OBSTACLE_MESSAGE =
    tr_key("Brackwood could not take launcher.lock in this folder:\n{path}\n\n{reason}\n\nWithout it, another "
           "launcher could undo the changes of this one, so Brackwood will not start here. If no program uses "
           "launcher.lock, move it away, then start Brackwood again.");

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
    const auto top = lock_in(work_dir, claim.top_, true);
    if (top.outcome == Outcome::Held)
        return already_running(folders, qt);
    // Whatever stands at the name of the lock at the top keeps every launcher out.
    if (top.obstacle)
        return refused(folders, qt, *top.failure, *top.obstacle, OBSTACLE_MESSAGE);
    // Whatever the top gave: a launcher of another user, to whom the top can be entered but neither read nor written,
    // has only the folders inside, and would otherwise never meet one that holds the top.
    const auto inside = claim.lock_inside(work_dir);
    if (inside.outcome == Outcome::Held)
        return already_running(folders, qt);
    if (top.outcome == Outcome::Taken || inside.outcome == Outcome::Taken)
        return claim;
    // What stands in the way inside keeps out only the launchers that can lock nothing else: they meet there.
    if (inside.obstacle)
        return refused(folders, qt, *inside.failure, *inside.obstacle, OBSTACLE_MESSAGE);
    return refused(folders, qt, *top.failure, work_dir / LOCK_FILE_NAME,
                   tr_key("Brackwood could not lock this folder:\n{path}\n\n{reason}\n\nWithout a lock, another "
                          "launcher could undo the changes of this one, so Brackwood will not start here. Let "
                          "Brackwood write in this folder, or start it with a work directory of your own."));
}

WorkDirClaim::Attempt WorkDirClaim::lock_inside(const fs::path& work_dir)
{
    // The first folder that one user can write may be another than the first that another can, so each launcher
    // locks every one that it can open, and whatever launcher.lock it finds there, and makes its own in one.
    const auto own = writable_known_folder(work_dir);
    Attempt together{.outcome = Outcome::Failed};
    inside_.reserve(KNOWN_FOLDERS.size());
    for (const auto* name : KNOWN_FOLDERS) {
        const auto folder = work_dir / name;
        if (!is_own_folder(folder))
            continue;
        auto attempt = lock_in(folder, inside_.emplace_back(), folder == own);
        if (attempt.outcome == Outcome::Held)
            return attempt;
        if (attempt.outcome == Outcome::Taken)
            together.outcome = Outcome::Taken;
        else if (attempt.obstacle && !together.obstacle) {
            together.failure = std::move(attempt.failure);
            together.obstacle = std::move(attempt.obstacle);
        }
    }
    return together;
}

WorkDirClaim::Attempt WorkDirClaim::lock_in(const fs::path& folder, FolderLocks& locks, bool make)
{
    const auto path = folder / LOCK_FILE_NAME;
    // Both locks, where the system gives them: the folder itself needs no write anywhere, and launcher.lock is what a
    // file system without locks on folders, and an earlier launcher, go by. It is made readable by every user, so that
    // the launcher of a user who cannot write here can still lock it.
    std::optional<std::system_error> failure;
    try {
        locks.file = FileLock::try_lock(path, {.create = make, .others_may_lock = true});
        if (!locks.file)
            return {.outcome = Outcome::Held};
    } catch (const std::system_error& error) {
        if (is_obstacle(path))
            return {.outcome = Outcome::Failed, .failure = error, .obstacle = path};
        // Where none is to be made, none there is no failure: the folder's own lock says the rest.
        if (make || error.code() != std::errc::no_such_file_or_directory)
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
