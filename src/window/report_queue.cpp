#include "window/report_queue.hpp"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace brackwood {

ReportQueue::ReportQueue(QWidget& window) : QObject(&window), window_(window)
{
    window_.installEventFilter(this);
}

void ReportQueue::show(std::function<void()> report)
{
    waiting_.push_back(std::move(report));
    if (releasing_)
        return;
    if (must_wait())
        wait_for_active_box();
    else
        release();
}

bool ReportQueue::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::Show) {
        window_shown_ = true;
        window_.removeEventFilter(this);
    } else if (watched == blocking_box_ && event->type() == QEvent::Hide) {
        blocking_box_->removeEventFilter(this);
        blocking_box_ = nullptr;
        // Once the box's own event loop has ended, so that the next box does not open inside it after all.
        QTimer::singleShot(0, this, &ReportQueue::release);
    }
    return false;
}

bool ReportQueue::must_wait() const
{
    return !window_shown_ && QApplication::activeModalWidget();
}

void ReportQueue::wait_for_active_box()
{
    auto* box = QApplication::activeModalWidget();
    if (box == blocking_box_)
        return;
    if (blocking_box_)
        blocking_box_->removeEventFilter(this);
    blocking_box_ = box;
    box->installEventFilter(this);
    // A box deleted while shown may never say that it was hidden.
    connect(box, &QObject::destroyed, this, &ReportQueue::release, Qt::QueuedConnection);
}

void ReportQueue::release()
{
    if (releasing_)
        return;
    const QPointer alive(this);
    releasing_ = true;
    while (!waiting_.empty()) {
        if (must_wait()) {
            wait_for_active_box();
            break;
        }
        const auto report = std::move(waiting_.front());
        waiting_.pop_front();
        report();
        if (!alive)
            return;
    }
    releasing_ = false;
}

} // namespace brackwood
