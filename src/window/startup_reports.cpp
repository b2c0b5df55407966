#include "window/startup_reports.hpp"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace brackwood {

StartupReports::StartupReports(QWidget& window) : QObject(&window), window_(window)
{
    window_.installEventFilter(this);
}

void StartupReports::show(std::function<void()> report)
{
    if (waiting_.empty() && !releasing_ && !must_wait()) {
        report();
        return;
    }
    waiting_.push_back(std::move(report));
    if (!releasing_ && must_wait())
        wait_for_active_box();
}

bool StartupReports::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::Show) {
        window_shown_ = true;
        window_.removeEventFilter(this);
    } else if (watched == blocking_box_ && event->type() == QEvent::Hide) {
        blocking_box_->removeEventFilter(this);
        blocking_box_ = nullptr;
        // Once the box's own event loop has ended, so that the next box does not open inside it after all.
        QTimer::singleShot(0, this, &StartupReports::release);
    }
    return false;
}

bool StartupReports::must_wait() const
{
    return !window_shown_ && QApplication::activeModalWidget();
}

void StartupReports::wait_for_active_box()
{
    auto* box = QApplication::activeModalWidget();
    if (box == blocking_box_)
        return;
    if (blocking_box_)
        blocking_box_->removeEventFilter(this);
    blocking_box_ = box;
    box->installEventFilter(this);
    // A box deleted while shown may never say that it was hidden.
    connect(box, &QObject::destroyed, this, &StartupReports::release, Qt::QueuedConnection);
}

void StartupReports::release()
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
