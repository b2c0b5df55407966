#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

class QWidget;

namespace brackwood {

/// Until the main window is first shown, a box that a report opens waits for any modal box that is open. Start-up
/// may open one of its own, such as a "Resource Error", and the event loop inside it would open the next box on top:
/// with no window behind them, the first would be hidden, and could be answered only after the second. Reports that
/// have waited come one after another, in the order they came; later ones open as they come.
class StartupReports : public QObject {
public:
    explicit StartupReports(QWidget& window);

    /// Runs `report` now, or once the box in its way has closed.
    void show(std::function<void()> report);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool must_wait() const;
    void wait_for_active_box();
    void release();

    QWidget& window_;
    bool window_shown_ = false;
    std::deque<std::function<void()>> waiting_;
    QPointer<QWidget> blocking_box_;
    bool releasing_ = false;
};

} // namespace brackwood
