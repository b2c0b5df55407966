#include "core_lib/qt/return_key.hpp"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace brackwood {
namespace {

bool is_return(const QKeyEvent& key)
{
    const auto modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

} // namespace

bool ReturnPressesButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // The event also passes each parent on its way up, and a button may hold other widgets.
    if (!button || !button->hasFocus() || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)))
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!is_return(key))
        return false;
    // Space too acts once however long it is held.
    if (event->type() == QEvent::KeyPress && !key.isAutoRepeat() && button->isEnabled())
        button->click();
    return true;
}

} // namespace brackwood
