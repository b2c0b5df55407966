#include "pages/launch/process_watcher.hpp"

#include "core_lib/common/process.hpp"
#include "core_lib/qt/async.hpp"
#include "manager/game/launch_result.hpp"
#include "pages/launch/log_line.hpp"

#include <QDeadlineTimer>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <variant>

namespace brackwood {

using namespace std::chrono_literals;

namespace {

constexpr auto SLICE_TIME = 10ms;
/// Showing the lines costs more than receiving them, and happens only after the slice.
constexpr std::size_t SLICE_BYTES = 64 * 1024;

constexpr std::size_t QUEUE_BYTES = 256 * 1024;
/// Room for all that the pipes still hold, so that the readers need not wait during their last moments.
constexpr std::size_t QUEUE_BYTES_AFTER_EXIT = 4 * 1024 * 1024;

/// A child of the game may hold the pipes open long after the game has gone.
constexpr auto READ_TIME_AFTER_EXIT = 1s;

struct Output {
    Process::Stream stream;
    std::optional<std::string> text;
};

struct ReadFailure {
    std::string message;
};

struct Exit {
    int code;
};

using Event = std::variant<Output, ReadFailure, Exit>;

/// Even an empty line takes memory and time.
constexpr std::size_t OVERHEAD = 16;

/// What an event holds of the queue.
std::size_t weight_of(const Event& event)
{
    const auto* output = std::get_if<Output>(&event);
    return OVERHEAD + (output && output->text ? output->text->size() : 0);
}

/// Only the start of a long line is shown, so its length adds to the memory but hardly to the time.
std::size_t showing_cost(const Event& event)
{
    return std::min(weight_of(event), OVERHEAD + MAX_SHOWN_LINE_LENGTH);
}

} // namespace

/// The workers' side, which they keep alive.
class ProcessWatcher::Feed {
public:
    Feed(std::shared_ptr<Process> process, std::string access_token, std::function<void()> wake)
        : process_(std::move(process)), access_token_(std::move(access_token)), wake_(std::move(wake))
    {}

    void read(Process::Stream stream)
    {
        try {
            forward_lines(stream);
        } catch (const std::exception& error) {
            this_worker::throw_if_stopped();
            push(ReadFailure{error.what()});
            push(Output{stream, std::nullopt});
            return;
        }
        push(Output{stream, std::nullopt});
        // Whoever still writes would hang on a pipe that nobody empties.
        while (process_->read(stream, 100ms))
            this_worker::throw_if_stopped();
    }

    void wait()
    {
        const int code = wait_for_exit(*process_);
        {
            const std::scoped_lock lock(mutex_);
            exited_ = true;
        }
        has_room_.notify_all();
        push(Exit{code});
    }

    /// Once this has answered nothing, the next event wakes the GUI thread again.
    std::optional<Event> take()
    {
        const std::scoped_lock lock(mutex_);
        awake_ = !events_.empty();
        if (!awake_)
            return std::nullopt;
        auto event = std::move(events_.front());
        events_.pop_front();
        bytes_ -= weight_of(event);
        return event;
    }

    void resume_writers() { has_room_.notify_all(); }

private:
    void forward_lines(Process::Stream stream)
    {
        QDeadlineTimer deadline(QDeadlineTimer::Forever);
        const auto keep_reading = [&] {
            if (exited_ && deadline.isForever())
                deadline.setRemainingTime(READ_TIME_AFTER_EXIT);
            return !deadline.hasExpired();
        };
        const auto forward = [&](std::string line) {
            line.erase(line.find_last_not_of("\r\n") + 1);
            push(Output{stream, conceal_token(line, access_token_)});
        };
        read_lines(*process_, stream, forward, keep_reading, access_token_);
    }

    void push(Event event)
    {
        const auto has_room = [this] { return bytes_ < (exited_ ? QUEUE_BYTES_AFTER_EXIT : QUEUE_BYTES); };
        std::unique_lock lock(mutex_);
        if (!has_room_.wait(lock, this_worker::stop_token(), has_room))
            throw Cancelled();
        bytes_ += weight_of(event);
        events_.push_back(std::move(event));
        if (!std::exchange(awake_, true))
            wake_();
    }

    const std::shared_ptr<Process> process_;
    const std::string access_token_;
    const std::function<void()> wake_;

    std::mutex mutex_;
    std::condition_variable_any has_room_;
    std::deque<Event> events_;
    std::size_t bytes_ = 0;
    /// A delivery is queued or under way. There is never a second, even while a receiver runs an event loop.
    bool awake_ = false;
    std::atomic<bool> exited_ = false;
};

ProcessWatcher::ProcessWatcher(std::shared_ptr<Process> process, const std::string& access_token, Receiver receiver)
    : receiver_(std::move(receiver))
{
    const auto pid = process->pid();
    const auto wake = [this, channel = GuiChannel(this)] { channel.post([this] { deliver(); }); };
    feed_ = std::make_shared<Feed>(std::move(process), access_token, wake);
    workers_ = {
        start_worker(fmt::format("process-stdout-{}", pid), [feed = feed_] { feed->read(Process::Stream::Output); }),
        start_worker(fmt::format("process-stderr-{}", pid), [feed = feed_] { feed->read(Process::Stream::Error); }),
        start_worker(fmt::format("process-wait-{}", pid), [feed = feed_] { feed->wait(); })};
}

ProcessWatcher::~ProcessWatcher()
{
    for (const auto& worker : workers_)
        worker.request_stop();
}

void ProcessWatcher::deliver()
{
    const QDeadlineTimer slice(SLICE_TIME);
    std::size_t bytes = 0;
    std::optional<Event> event;
    while (bytes < SLICE_BYTES && (bytes == 0 || !slice.hasExpired()) && (event = feed_->take())) {
        bytes += showing_cost(*event);
        if (const auto* output = std::get_if<Output>(&*event)) {
            open_streams_ -= output->text ? 0 : 1;
            guarded([&] { receiver_.output(output->stream, output->text); });
        } else if (const auto* failure = std::get_if<ReadFailure>(&*event)) {
            guarded([&] { receiver_.read_failed(failure->message); });
        } else {
            exit_code_ = std::get<Exit>(*event).code;
        }
    }
    feed_->resume_writers();
    receiver_.paused();

    if (exit_code_ && open_streams_ == 0)
        std::exchange(receiver_.finished, nullptr)(*exit_code_);
    else if (event) // A timer, unlike a posted call, lets input and painting come first.
        QTimer::singleShot(1ms, this, [this] { guarded([this] { deliver(); }); });
}

} // namespace brackwood
