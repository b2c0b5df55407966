#pragma once

#include "app/bootstrap.hpp"

namespace brackwood {

/// Two launchers that saved the same documents would lose each other's changes, so one at a time uses a work
/// directory: the one that holds the lock on its `launcher.lock`, which the system gives up however the process ends.
class WorkDirClaim {
public:
    static constexpr const char* LOCK_FILE_NAME = "launcher.lock";

    /// Before anything is written in the work directory. When the launcher is not to run there, the player has been
    /// told why.
    static WorkDirClaim take(const App& folders, QtArguments& qt);

    /// The status to end with at once, when the launcher is not to run.
    std::optional<int> refusal() const { return refusal_; }

private:
    /// Absent in a folder that cannot be written to, where nothing can be lost.
    std::optional<FileLock> lock_;
    std::optional<int> refusal_;
};

} // namespace brackwood
