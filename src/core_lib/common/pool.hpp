#pragma once

#include <cstddef>
#include <exception>
#include <functional>

namespace brackwood {

using PoolTask = std::function<void(std::size_t index)>;
using PoolOutcome = std::function<void(std::size_t index, const std::exception_ptr& error)>;

/// Runs `task` for each index below `count` on at most `max_workers` threads, and has none running when it returns or
/// throws; with one, on the calling thread. `on_outcome` runs on the calling thread as tasks finish; without it, the
/// first error is thrown. A stop request for the calling worker reaches the tasks and ends the call with `Cancelled`.
void run_pool(std::size_t count, int max_workers, const PoolTask& task, const PoolOutcome& on_outcome = {});

/// The pool size for work that keeps a processor busy.
int core_count();

} // namespace brackwood
