#include "core_lib/common/pool.hpp"

#include "core_lib/common/worker.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace brackwood {

namespace {

struct Outcome {
    std::size_t index;
    std::exception_ptr error;
};

class Pool {
public:
    Pool(std::size_t count, const PoolTask& task) : count_(count), task_(task) {}
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    ~Pool()
    {
        std::ranges::for_each(workers_, &Worker::request_stop);
        std::ranges::for_each(workers_, &Worker::wait);
    }

    void add_worker()
    {
        workers_.push_back(start_worker("pool", [this] { work(); }));
    }

    /// Waits for at least one.
    std::vector<Outcome> take_outcomes()
    {
        const auto stop = this_worker::stop_token();
        std::unique_lock lock(mutex_);
        finished_.wait(lock, stop, [this] { return !outcomes_.empty(); });
        this_worker::throw_if_stopped();
        return std::exchange(outcomes_, {});
    }

private:
    void work()
    {
        for (auto index = next_++; index < count_ && !this_worker::stop_requested(); index = next_++) {
            std::exception_ptr error;
            try {
                task_(index);
            } catch (...) {
                error = std::current_exception();
            }
            const std::scoped_lock lock(mutex_);
            outcomes_.push_back({index, std::move(error)});
            finished_.notify_one();
        }
    }

    const std::size_t count_;
    const PoolTask& task_;
    std::atomic<std::size_t> next_ = 0;
    std::mutex mutex_;
    std::condition_variable_any finished_;
    std::vector<Outcome> outcomes_;
    std::vector<Worker> workers_;
};

/// One worker would only be waited for, and its thread would keep the memory that it took for the rest of the run.
void run_here(std::size_t count, const PoolTask& task, const PoolOutcome& on_outcome)
{
    for (std::size_t index = 0; index < count; ++index) {
        this_worker::throw_if_stopped();
        std::exception_ptr error;
        try {
            task(index);
        } catch (...) {
            error = std::current_exception();
        }
        // As a pool's outcomes do not outlast a stop request.
        this_worker::throw_if_stopped();
        if (on_outcome)
            on_outcome(index, error);
        else if (error)
            std::rethrow_exception(error);
    }
}

} // namespace

void run_pool(std::size_t count, int max_workers, const PoolTask& task, const PoolOutcome& on_outcome)
{
    if (max_workers < 1)
        throw ValueError("max_workers must be greater than 0");
    if (max_workers == 1) {
        run_here(count, task, on_outcome);
        return;
    }

    Pool pool(count, task);
    for (std::size_t started = 0; started < std::min<std::size_t>(count, max_workers); ++started)
        pool.add_worker();

    for (std::size_t taken = 0; taken < count;) {
        for (const auto& [index, error] : pool.take_outcomes()) {
            ++taken;
            if (on_outcome)
                on_outcome(index, error);
            else if (error)
                std::rethrow_exception(error);
        }
    }
}

int core_count()
{
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

} // namespace brackwood
