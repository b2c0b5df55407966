/*
 * Keeps the labels inside a button informed of its hover and checked states. An event filter
 * reports entering and leaving, the `toggled` signal reports checking, and both end in
 * `set_label_state`, which sets a property on the labels.
 */
#include "core_lib/qt/item_button.hpp"

#include "core_lib/qt/widgets.hpp"

#include <QEvent>
#include <QStyleOption>

namespace brackwood {
namespace {

class HoverWatcher : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* button, QEvent* event) override
    {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            ItemButton::set_label_state(static_cast<QPushButton&>(*button), "itemHovered",
                                        event->type() == QEvent::Enter);
        // The event is only observed; true would keep it from the button.
        return false;
    }
};

} // namespace

ItemButton::ItemButton(QWidget* parent) : QPushButton(parent)
{
    mirror_states(*this);
}

void ItemButton::initStyleOption(QStyleOptionButton* option) const
{
    QPushButton::initStyleOption(option);
    // Qt judges by the moves that reach the button itself, which in a popup misses those over its labels.
    option->state.setFlag(QStyle::State_MouseOver, underMouse());
}

void ItemButton::mirror_states(QPushButton& button)
{
    // The button owns the watcher, which therefore lives as long as it.
    button.installEventFilter(new HoverWatcher(&button));
    connect(&button, &QPushButton::toggled, &button,
            [&button](bool checked) { set_label_state(button, "itemChecked", checked); });
}

void ItemButton::set_label_state(QPushButton& button, const std::string& name, bool active)
{
    // Searches nested children too, but reaches only labels that exist at this moment.
    for (QLabel* label : button.findChildren<QLabel*>())
        set_style_property(label, name.c_str(), active);
}

} // namespace brackwood
