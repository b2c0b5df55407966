#pragma once

#include "core_lib/common/worker.hpp"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace brackwood {

/// A request that one thread waits on and another answers. It travels as a `shared_ptr`, since the asker may have
/// given up long before the answer comes.
///
/// It is a queue of answers and an event, as a plugin sees it: the answering side puts its answer, then sets the
/// event. `answer` does both.
template <typename Answer>
class SignalTransferItem {
public:
    /// Without a capacity the queue keeps every answer put into it.
    explicit SignalTransferItem(std::optional<std::size_t> capacity = std::nullopt) : capacity_(capacity) {}

    void answer(Answer value)
    {
        put(std::move(value));
        set();
    }

    /// Queues an answer, first in first out. A full queue refuses it: the GUI thread, which answers, must not wait
    /// for room.
    bool put(Answer value)
    {
        const std::scoped_lock lock(mutex_);
        if (capacity_ && answers_.size() >= *capacity_)
            return false;
        answers_.push_back(std::move(value));
        changed_.notify_all();
        return true;
    }

    /// Wakes the asker, with or without an answer. The event stays set.
    void set()
    {
        const std::scoped_lock lock(mutex_);
        set_ = true;
        changed_.notify_all();
    }

    bool is_set() const
    {
        const std::scoped_lock lock(mutex_);
        return set_;
    }

    /// Whether the event was set in time; without a time-out it waits for good. Throws `Cancelled` on a stop request.
    /// When the time runs out, or the stop comes, the asker has given up: see `when_given_up`. A time-out of zero only
    /// looks.
    bool wait(std::optional<std::chrono::milliseconds> timeout = std::chrono::seconds(10))
    {
        return await([this] { return set_; }, timeout, timeout != std::chrono::milliseconds::zero());
    }

    /// Takes the oldest answer out, without blocking.
    std::optional<Answer> result()
    {
        const std::scoped_lock lock(mutex_);
        if (answers_.empty())
            return std::nullopt;
        auto oldest = std::move(answers_.front());
        answers_.pop_front();
        return oldest;
    }

    /// Takes the oldest answer out once there is one. Absent when the time runs out first.
    std::optional<Answer> take(std::optional<std::chrono::milliseconds> timeout)
    {
        if (!await([this] { return !answers_.empty(); }, timeout, false))
            return std::nullopt;
        return result();
    }

    /// Runs `close` once the asker gives up, on the asker's thread, or at once if it already has. It runs under the
    /// request's lock, so it must not use the request. Whoever shows the request clears it with an empty function
    /// before what `close` refers to goes away.
    void when_given_up(std::function<void()> close)
    {
        const std::scoped_lock lock(mutex_);
        if (given_up_ && close)
            close();
        else
            close_ = std::move(close);
    }

    bool is_given_up() const
    {
        const std::scoped_lock lock(mutex_);
        return given_up_;
    }

private:
    bool await(const std::function<bool()>& ready, std::optional<std::chrono::milliseconds> timeout, bool gives_up)
    {
        const auto stop = this_worker::stop_token();
        std::unique_lock lock(mutex_);
        if (timeout ? changed_.wait_for(lock, stop, *timeout, ready) : changed_.wait(lock, stop, ready))
            return true;
        if (gives_up || stop.stop_requested()) {
            given_up_ = true;
            if (const auto close = std::exchange(close_, nullptr))
                close();
        }
        lock.unlock();
        this_worker::throw_if_stopped();
        return false;
    }

    const std::optional<std::size_t> capacity_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Answer> answers_;
    bool set_ = false;
    bool given_up_ = false;
    std::function<void()> close_;
};

/// What a question shows the player, whatever its answer. Its texts are shown as they are.
/// It holds one answer.
template <typename Answer>
struct Question : SignalTransferItem<Answer> {
    Question(QString title, QString message, std::optional<QString> details, bool use_plain_text)
        : SignalTransferItem<Answer>(1), title(std::move(title)), message(std::move(message)),
          details(std::move(details)), use_plain_text(use_plain_text)
    {}

    QString title;
    QString message;
    std::optional<QString> details;
    /// The dialog with a text area for `details`, which is empty without them, or else a standard question box.
    bool use_plain_text;
};

/// A yes/no question.
struct AskForRequest : Question<bool> {
    AskForRequest(QString title, QString message, std::optional<QString> details = std::nullopt,
                  bool use_plain_text = true)
        : Question(std::move(title), std::move(message), std::move(details), use_plain_text)
    {}
};

/// Asks for one existing file. The answer is an empty text when the player cancels. The file dialog shows only
/// the title and the filter, in Qt's syntax; without a filter it offers every file.
struct SelectPathRequest : Question<QString> {
    SelectPathRequest(QString title, QString message, std::optional<QString> filter = std::nullopt)
        : Question(std::move(title), std::move(message), std::nullopt, true), filter(std::move(filter))
    {}

    std::optional<QString> filter;
};

} // namespace brackwood
