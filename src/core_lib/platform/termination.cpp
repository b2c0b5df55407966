/*
 * Decides for each arriving request whether the process must end, from a count and an end flag
 * that `mutex_` guards.
 */
#include "core_lib/platform/termination.hpp"

namespace brackwood {

TerminationRequests::TerminationRequests(std::function<void()> request) : request_(std::move(request))
{
    start();
}

TerminationRequests::~TerminationRequests()
{
    {
        const std::scoped_lock lock(mutex_);
        ended_ = true;
    }
    ended_signal_.notify_all();
    stop();
}

bool TerminationRequests::answer()
{
    std::unique_lock lock(mutex_);
    if (ended_)
        return false;
    if (received_++ == 0) {
        // Unlocked while `request_` runs, since the destructor needs `mutex_` to set `ended_`.
        lock.unlock();
        request_();
        return false;
    }
    return !ended_signal_.wait_for(lock, PATIENCE, [this] { return ended_; });
}

} // namespace brackwood
