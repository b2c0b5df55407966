#include "manager/game/download_task.hpp"

#include <cmath>
#include <mutex>

namespace brackwood {

ProgressCallback throttle_progress(ProgressCallback report)
{
    struct LastReport {
        std::mutex mutex;
        std::optional<std::pair<std::string, double>> shown;

        bool differs(const std::string& label, double percent)
        {
            const std::pair now(label, std::floor(percent));
            const std::scoped_lock lock(mutex);
            return std::exchange(shown, now) != now;
        }
    };

    return
        [report = std::move(report), last = std::make_shared<LastReport>()](const std::string& label, double percent) {
            if (last->differs(label, percent))
                report(label, percent);
        };
}

} // namespace brackwood
