#include "core_lib/qt/async.hpp"

#include "core_lib/log/logger.hpp"

#include <QCoreApplication>

namespace brackwood {

void guarded(const std::function<void()>& action) noexcept
{
    try {
        action();
    } catch (const Cancelled&) {
        main_logger.debug("An action was stopped.");
    } catch (...) {
        main_logger.exception("Unhandled error.");
    }
}

void GuiChannel::post(std::function<void()> action) const
{
    // Addressed to the application, since only the GUI thread can tell safely whether the context still lives.
    auto deliver = [channel = *this, action = std::move(action)] {
        if (channel.context_ && *channel.open_)
            guarded(action);
    };
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(deliver), Qt::QueuedConnection);
}

void LatestLoad::cancel()
{
    channel_.close();
    worker_.request_stop();
}

} // namespace brackwood
