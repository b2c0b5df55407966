#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace brackwood {

/// While this lives, the requests to end that a user or the system sends (SIGTERM, SIGINT and SIGHUP; on Windows the
/// console's Ctrl+C, Ctrl+Break and closing) no longer end the process at once. The first calls `request`, on a thread
/// that is not the caller's, so that the program can end as it normally does. One that comes after it gives the process
/// `PATIENCE` more, after which it ends as the request would have ended it. One lives at a time.
class TerminationRequests {
public:
    static constexpr auto PATIENCE = std::chrono::seconds(5);

    explicit TerminationRequests(std::function<void()> request);
    /// From here on, a request ends the process at once again.
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    /// Takes the requests back from whatever has taken them since, such as an interpreter's own handlers.
    void reclaim();

    /// Where the system's handler hands each request. True once patience has run out, and the process is to end.
    bool answer();

private:
    void start();
    void stop();

    std::function<void()> request_;
    std::mutex mutex_;
    int received_ = 0;
    std::condition_variable ended_signal_;
    bool ended_ = false;
    std::thread thread_; ///< Where requests arrive through a pipe.
};

} // namespace brackwood
