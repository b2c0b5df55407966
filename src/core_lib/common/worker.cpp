/*
 * Runs named threads that are stopped cooperatively. A registry shares ownership of each worker's
 * state from its start until its thread is joined, which happens when another worker starts or in
 * `stop_workers`. Its mutex guards the list and the `running` flags, and one condition variable
 * announces each end to all waiters. A stop request reaches a worker through its own stop source,
 * which the registry's source trips as well.
 */
#include "core_lib/common/worker.hpp"

#include "core_lib/log/logger.hpp"
#include "core_lib/platform/platform.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace brackwood {

struct Worker::State {
    std::stop_source stop;
    std::thread thread;
    bool running = true; ///< Guarded by the registry's mutex.
};

namespace {

/// Every worker that has not been joined.
struct Registry {
    std::mutex mutex;
    std::condition_variable worker_ended;
    std::vector<std::shared_ptr<Worker::State>> workers;
    std::stop_source stop;

    /// Joining lets a thread's own connections close before the libraries under them are shut down.
    void join_ended()
    {
        std::erase_if(workers, [](const auto& worker) {
            // The flag is cleared as a thread's last step under the mutex, so this join is brief.
            // Destroying a thread unjoined would end the process.
            if (!worker->running)
                worker->thread.join();
            return !worker->running;
        });
    }
};

Registry& registry()
{
    // Never destroyed: a stuck worker may still be running as the process ends.
    static auto* const instance = new Registry;
    return *instance;
}

thread_local const Worker::State* current_worker = nullptr;

void run_body(const std::string& name, const std::function<void()>& body)
{
    try {
        body();
    } catch (const Cancelled&) {
        core_logger.debug("Worker {} was stopped.", name);
    } catch (...) {
        core_logger.exception(fmt::format("Worker {} failed.", name));
    }
}

} // namespace

void Worker::request_stop() const
{
    if (state_)
        state_->stop.request_stop();
}

bool Worker::is_running() const
{
    // A zero timeout only tests the state; an empty handle counts as ended.
    return !wait_for(std::chrono::milliseconds::zero());
}

bool Worker::wait_for(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(registry().mutex);
    return registry().worker_ended.wait_for(lock, timeout, [this] { return !state_ || !state_->running; });
}

void Worker::wait() const
{
    std::unique_lock lock(registry().mutex);
    registry().worker_ended.wait(lock, [this] { return !state_ || !state_->running; });
}

Worker start_worker(std::string name, std::function<void()> body)
{
    auto& all = registry();
    auto state = std::make_shared<Worker::State>();
    // Held until the worker is listed, so that even a body that returns at once cannot be marked
    // as ended before.
    const std::scoped_lock lock(all.mutex);
    all.join_ended();
    state->thread = std::thread(
        [&all, &self = *state, quit = all.stop.get_token(), name = std::move(name), body = std::move(body)]() mutable {
            current_worker = &self;
            name_this_thread(name);
            // Runs at once if the registry's source is already tripped, which stops workers
            // started after `stop_workers`.
            const std::stop_callback on_quit(quit, [&self] { self.stop.request_stop(); });
            // The moved-out body dies with this statement, so its captures are released before
            // `running` turns false.
            run_body(name, std::exchange(body, nullptr));
            const std::scoped_lock ending(all.mutex);
            self.running = false;
            all.worker_ended.notify_all();
        });
    all.workers.push_back(state);
    return Worker(std::move(state));
}

bool stop_workers(std::chrono::milliseconds patience)
{
    auto& all = registry();
    std::unique_lock lock(all.mutex);
    // A copy shares the same stop state. Stop callbacks run inside `request_stop`, on this thread,
    // so the mutex is released meanwhile.
    auto stop = all.stop;
    lock.unlock();
    stop.request_stop();
    lock.lock();
    return all.worker_ended.wait_for(lock, patience, [&all] {
        all.join_ended();
        return all.workers.empty();
    });
}

void resume_workers()
{
    const std::scoped_lock lock(registry().mutex);
    // Tokens of the old source stay tripped; only a new source lets later workers run.
    registry().stop = {};
}

std::stop_token this_worker::stop_token()
{
    if (current_worker)
        return current_worker->stop.get_token();
    // `resume_workers` may be replacing the source.
    const std::scoped_lock lock(registry().mutex);
    return registry().stop.get_token();
}

bool this_worker::stop_requested()
{
    return stop_token().stop_requested();
}

void this_worker::throw_if_stopped()
{
    if (stop_requested())
        throw Cancelled();
}

void this_worker::sleep_for(std::chrono::milliseconds duration)
{
    std::mutex mutex;
    std::unique_lock lock(mutex);
    // The predicate is never true, so only the timeout or a stop ends the wait.
    std::condition_variable_any().wait_for(lock, stop_token(), duration, [] { return false; });
    throw_if_stopped();
}

} // namespace brackwood
