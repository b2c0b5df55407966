/*
 * Samples the running thread's processor time on a one-millisecond timer and keeps the largest gap
 * between two samples.
 */
#include "support/stall_meter.hpp"

#include <ctime>

namespace brackwood {
namespace {

std::chrono::nanoseconds thread_time()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

} // namespace

StallMeter::StallMeter() : last_(thread_time())
{
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        const auto now = thread_time();
        // The exchange stores this sample as it yields the previous one.
        longest_ = std::max(longest_, now - std::exchange(last_, now));
    });
    timer_.start(std::chrono::milliseconds(1));
}

std::int64_t StallMeter::longest_ms() const
{
    // Integer division drops the fraction.
    return longest_ / std::chrono::milliseconds(1);
}

} // namespace brackwood
