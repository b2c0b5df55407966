#pragma once

#include "core_lib/qt/messagebox.hpp"
#include "manager/widget/request.hpp"

#include <QDialog>
#include <QPointer>

namespace brackwood {

/// Closes a question's box once its asker has given up. Left open, the box would take an answer that nobody reads, and
/// the asker's next question would open exactly on top of it. It lives for as long as the box runs.
class QuestionCloser : public QObject {
public:
    template <typename Answer>
    explicit QuestionCloser(SignalTransferItem<Answer>& request) : forget_([&request] { request.when_given_up({}); })
    {
        // The asker gives up on its own thread; the box closes on this one.
        const auto close_here = [this] { close(); };
        request.when_given_up(
            [this, close_here] { QMetaObject::invokeMethod(this, close_here, Qt::QueuedConnection); });
    }
    QuestionCloser(const QuestionCloser&) = delete;
    QuestionCloser& operator=(const QuestionCloser&) = delete;
    ~QuestionCloser() override { forget_(); }

    /// Takes the box when it opens.
    messagebox::Opened watch()
    {
        return [this](QDialog& box) {
            box_ = &box;
            if (closed_)
                box.reject();
        };
    }

    /// Whether the asker gave up, so that there is nobody to answer.
    bool closed() const { return closed_; }

private:
    void close()
    {
        closed_ = true;
        if (box_)
            box_->reject();
    }

    const std::function<void()> forget_;
    QPointer<QDialog> box_;
    bool closed_ = false;
};

} // namespace brackwood
