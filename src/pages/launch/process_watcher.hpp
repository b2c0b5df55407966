#pragma once

#include "core_lib/common/worker.hpp"
#include "core_lib/platform/child_process.hpp"

#include <QObject>

#include <array>

namespace brackwood {

/// Reads a game's two pipes and waits for its end on three workers, and tells the GUI thread of it all in order.
///
/// The workers fill one bounded queue, which the GUI thread empties a few milliseconds at a time. A game that prints
/// faster than its log can be shown therefore waits for its pipe: no line is lost, and the windows stay responsive.
class ProcessWatcher : public QObject {
public:
    struct Receiver {
        /// A line without its ending; absent once for each stream, at its end.
        std::function<void(Process::Stream stream, const std::optional<std::string>& text)> output;
        std::function<void(const std::string& message)> read_failed;
        /// After each run of calls, before the event loop goes on.
        std::function<void()> paused;
        /// The last call of all. Only this one may destroy the watcher.
        std::function<void(int exit_code)> finished;
    };

    /// Nothing is received before control is back in the event loop, and never `access_token`.
    ProcessWatcher(std::shared_ptr<Process> process, const std::string& access_token, Receiver receiver);
    /// Leaves the process running.
    ~ProcessWatcher() override;

private:
    class Feed;

    void deliver();

    Receiver receiver_;
    std::shared_ptr<Feed> feed_;
    std::array<Worker, 3> workers_;
    int open_streams_ = 2;
    std::optional<int> exit_code_;
};

} // namespace brackwood
