#pragma once

#include <mutex>

namespace brackwood {

/// Lets threads ask the player one after the other, so that an answer spares those behind the same question.
class Turns {
public:
    // Recursive because the GUI thread can come back from within the box that asks its question.
    using Turn = std::unique_lock<std::recursive_timed_mutex>;

    /// A worker waits for its turn, or throws `Cancelled`. The GUI thread goes ahead out of turn, since the worker
    /// before it is waiting for the GUI thread to show its question.
    [[nodiscard]] Turn take();

private:
    std::recursive_timed_mutex mutex_;
};

} // namespace brackwood
