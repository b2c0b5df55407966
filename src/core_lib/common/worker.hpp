#pragma once

#include "core_lib/common/exception.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace brackwood {

/// A handle on a running worker. Dropping it neither stops the worker nor waits for it.
class Worker {
public:
    struct State;

    Worker() = default;
    explicit Worker(std::shared_ptr<State> state) : state_(std::move(state)) {}

    /// Its transfers, sleeps, pools and waits end at once.
    void request_stop() const;
    bool is_running() const;

    /// Until the body has ended and released what it captured. Answers whether it has.
    bool wait_for(std::chrono::milliseconds timeout) const;
    void wait() const;

private:
    std::shared_ptr<State> state_;
};

/// Starts every thread of the program. Whatever escapes from `body` is logged, but for `Cancelled`.
Worker start_worker(std::string name, std::function<void()> body);

/// Asks every worker, and any that starts later, to stop. Answers whether all ended within the time.
bool stop_workers(std::chrono::milliseconds patience = std::chrono::seconds(2));

/// Lets workers run again after `stop_workers`.
void resume_workers();

namespace this_worker {

/// The calling worker's token; on any other thread, the one that `stop_workers` trips.
std::stop_token stop_token();
bool stop_requested();

/// Throws `Cancelled` after a stop request. Calling it first in a catch-all handler lets a cancellation pass through.
void throw_if_stopped();

/// Throws `Cancelled` the moment a stop is requested.
void sleep_for(std::chrono::milliseconds duration);

} // namespace this_worker

} // namespace brackwood
