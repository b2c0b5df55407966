#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

class QWidget;

namespace brackwood {

/// Opens the boxes of the window's reports one at a time, in the order they came. Several failures of one operation,
/// such as a load of plugins, arrive together; opened from inside the event loop of the box before it, each would cover
/// that box, and the player would read them newest first.
///
/// Until the window is first shown, a report also waits for any other modal box that is open. Start-up may open one of
/// its own, such as a "Resource Error", and with no window behind them the first would be hidden, and could be
/// answered only after the second.
class ReportQueue : public QObject {
public:
    explicit ReportQueue(QWidget& window);

    /// Runs `report` now, or once the boxes in its way have closed.
    void show(std::function<void()> report);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool must_wait() const;
    void wait_for_active_box();
    void release();

    QWidget& window_;
    bool window_shown_ = false;
    /// Oldest first.
    std::deque<std::function<void()>> waiting_;
    QPointer<QWidget> blocking_box_;
    /// While a report's box is open: those that come meanwhile wait for it.
    bool releasing_ = false;
};

} // namespace brackwood
