#include "core_lib/qt/item_button.hpp"

#include "core_lib/qt/widgets.hpp"

namespace brackwood {

ItemButton::ItemButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::toggled, this, [this](bool checked) { set_label_state("itemChecked", checked); });
}

void ItemButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    set_label_state("itemHovered", true);
}

void ItemButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    set_label_state("itemHovered", false);
}

void ItemButton::set_label_state(const char* name, bool active)
{
    for (QLabel* label : findChildren<QLabel*>())
        set_style_property(label, name, active);
}

} // namespace brackwood
