#pragma once

#include "core_lib/common/worker.hpp"

#include <QObject>
#include <QPointer>

#include <type_traits>

namespace brackwood {

/// Runs `action` and logs whatever escapes: no exception may reach Qt's event loop.
void guarded(const std::function<void()>& action) noexcept;

/// A worker's way back to an object on the GUI thread. Make it there, then copy it to any thread.
class GuiChannel {
public:
    explicit GuiChannel(QObject* context) : context_(context) {}

    /// Queues `action` for the GUI thread, where it is dropped if the context has gone or the channel was closed.
    void post(std::function<void()> action) const;

    /// Closes every copy, for what is already queued too.
    void close() const { *open_ = false; }

private:
    QPointer<QObject> context_;
    std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(true);
};

using ErrorHandler = std::function<void(const std::exception_ptr& error)>;

/// Runs `work` on a worker, then `on_done` with its result (or with nothing) or `on_error` on the GUI thread.
/// `work` owns copies of its inputs and touches no widget; the handlers may use the channel's context freely.
/// A worker that was asked to stop reports no error. Without `on_error`, an error is logged.
template <typename Work, typename OnDone>
Worker run_async(const GuiChannel& channel, std::string name, Work work, OnDone on_done, ErrorHandler on_error = {})
{
    return start_worker(std::move(name), [=]() mutable {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
                work();
                channel.post(std::move(on_done));
            } else {
                channel.post([on_done = std::move(on_done), result = work()]() mutable { on_done(std::move(result)); });
            }
        } catch (...) {
            this_worker::throw_if_stopped();
            if (!on_error)
                throw;
            channel.post([on_error = std::move(on_error), error = std::current_exception()] { on_error(error); });
        }
    });
}

template <typename Work, typename OnDone>
Worker run_async(QObject* context, std::string name, Work work, OnDone on_done, ErrorHandler on_error = {})
{
    return run_async(GuiChannel(context), std::move(name), std::move(work), std::move(on_done), std::move(on_error));
}

/// A load that a newer one supersedes: the older is asked to stop, and neither its result nor its error arrives.
class LatestLoad {
public:
    explicit LatestLoad(QObject* context) : context_(context), channel_(context) {}
    ~LatestLoad() { cancel(); }
    LatestLoad(const LatestLoad&) = delete;
    LatestLoad& operator=(const LatestLoad&) = delete;

    template <typename Work, typename OnDone>
    void start(std::string name, Work work, OnDone on_done, ErrorHandler on_error = {})
    {
        cancel();
        channel_ = GuiChannel(context_);
        worker_ = run_async(channel_, std::move(name), std::move(work), std::move(on_done), std::move(on_error));
    }

    void cancel();

private:
    QObject* context_;
    GuiChannel channel_;
    Worker worker_;
};

} // namespace brackwood
