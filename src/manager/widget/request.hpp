#pragma once

#include "core_lib/common/worker.hpp"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace brackwood {

/// A request that one thread waits on and another answers. It travels as a `shared_ptr`, since the asker may have
/// given up long before the answer comes.
template <typename Answer>
class SignalTransferItem {
public:
    /// Only the first answer counts.
    void answer(Answer value)
    {
        const std::scoped_lock lock(mutex_);
        if (!std::exchange(answered_, true))
            answer_ = std::move(value);
        changed_.notify_all();
    }

    /// Whether the answer came in time; without a time-out it waits for good. Throws `Cancelled` on a stop request.
    bool wait(std::optional<std::chrono::milliseconds> timeout = std::chrono::seconds(10))
    {
        const auto answered = [this] { return answered_; };
        const auto stop = this_worker::stop_token();
        std::unique_lock lock(mutex_);
        if (timeout ? changed_.wait_for(lock, stop, *timeout, answered) : changed_.wait(lock, stop, answered))
            return true;
        this_worker::throw_if_stopped();
        return false;
    }

    /// Takes the answer out, without blocking.
    std::optional<Answer> result()
    {
        const std::scoped_lock lock(mutex_);
        return std::exchange(answer_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<Answer> answer_;
    bool answered_ = false;
};

/// What a question shows the player, whatever its answer. Its texts are shown as they are.
template <typename Answer>
struct Question : SignalTransferItem<Answer> {
    Question(QString title, QString message, std::optional<QString> details, bool use_plain_text)
        : title(std::move(title)), message(std::move(message)), details(std::move(details)),
          use_plain_text(use_plain_text)
    {}

    QString title;
    QString message;
    std::optional<QString> details;
    bool use_plain_text; ///< The dialog with an area for `details`, or else a standard question box.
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
