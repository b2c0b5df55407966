#pragma once

#include "core_lib/common/files.hpp"

#include <mutex>
#include <set>

namespace brackwood {

class App;

/// Tells the player that a document was saved without its backup, and what stands in its way: once a run for each
/// name and obstacle, since every later save meets the same.
class BackupWarning {
public:
    explicit BackupWarning(const App& app) : app_(app) {}

    void operator()(const SkippedBackup& skipped);

private:
    const App& app_;
    std::mutex mutex_;
    std::set<std::pair<fs::path, BackupObstacle>> told_;
};

} // namespace brackwood
