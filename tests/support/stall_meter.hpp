#pragma once

#include <QTimer>

#include <chrono>

namespace brackwood {

/// The most processor time that the GUI thread spends between two turns of its event loop, for as long as it lives.
/// Unlike the time on the clock, it does not grow on a busy machine.
class StallMeter {
public:
    StallMeter();

    std::int64_t longest_ms() const;

private:
    QTimer timer_;
    std::chrono::nanoseconds last_;
    std::chrono::nanoseconds longest_{0};
};

} // namespace brackwood
