#pragma once

#include "app/bootstrap.hpp"

namespace brackwood {

/// Two launchers that saved the same documents would lose each other's changes, so one at a time uses a work
/// directory: the one that holds the locks on the folder itself and on its `launcher.lock`, which the system gives up
/// however the process ends. Where the top of the folder is another user's and only the folders in it are the
/// player's, the player's launcher can have neither there, and which of the folders inside is the first it can write
/// depends on who asks. So each launcher locks every one of the launcher's own folders there that it can open, and
/// every `launcher.lock` in them that is there (reading is all that a lock takes), makes one at the top and in the
/// first of them that it can write, and leaves when any is another's: so every launcher of a folder meets every other
/// that can reach any of its locks, whichever started first and whoever its user. A launcher that can take none runs
/// only where it can write nothing at all.
class WorkDirClaim {
public:
    static constexpr const char* LOCK_FILE_NAME = "launcher.lock";

    /// Before anything is written in the work directory. When the launcher is not to run there, the player has been
    /// told why.
    static WorkDirClaim take(const App& folders, QtArguments& qt);

    /// The status to end with at once, when the launcher is not to run.
    std::optional<int> refusal() const { return refusal_; }

private:
    enum class Outcome { Taken, Held, Failed };
    struct Attempt {
        Outcome outcome;
        std::optional<std::system_error> failure; ///< For `Failed`.
        std::optional<fs::path> obstacle;         ///< Whatever stands at the lock's name that is not a plain file.
    };
    /// Either may be absent where the system cannot give it.
    struct FolderLocks {
        std::optional<FileLock> file;
        std::optional<FileLock> folder;
    };

    /// Takes what the system gives of the two locks of `folder`, making its `launcher.lock` only where `make` is.
    static Attempt lock_in(const fs::path& folder, FolderLocks& locks, bool make);
    /// The same in each of the launcher's own folders there, together: `Held` if any is another's, else `Taken` if
    /// any is this one's, else `Failed`, with the first obstacle met.
    Attempt lock_inside(const fs::path& work_dir);

    static WorkDirClaim already_running(const App& folders, QtArguments& qt);
    /// Runs unlocked where nothing can be written, and so nothing lost; else tells the player `message` about `lock`
    /// and refuses.
    static WorkDirClaim refused(const App& folders, QtArguments& qt, const std::system_error& error,
                                const fs::path& lock, const char* message);

    /// At the top, and in each of the launcher's folders there. At least one is held, unless nothing can be written.
    FolderLocks top_;
    std::vector<FolderLocks> inside_;
    std::optional<int> refusal_;
};

} // namespace brackwood
