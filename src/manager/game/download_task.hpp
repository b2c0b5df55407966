#pragma once

#include "core_lib/common/download.hpp"

#include <QString>

namespace brackwood {

/// A row of the Downloads dialog. Whoever opened it ends it, with `finished` or `failed` of `DownloadSignal`.
struct DownloadTask {
    ProgressCallback callback;
    QString task_id;
};

/// Passes a report on only when its label or its whole percentage differs from the last, so that thousands of files
/// cost the GUI thread a hundred signals. Any thread may call the result.
ProgressCallback throttle_progress(ProgressCallback report);

} // namespace brackwood
