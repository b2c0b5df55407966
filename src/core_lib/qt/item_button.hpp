#pragma once

#include <QPushButton>

namespace brackwood {

/// The button that list rows are built on. A style sheet cannot colour a label by the state of its parent,
/// so the button copies its states to its labels as the properties `itemChecked` and `itemHovered`.
class ItemButton : public QPushButton {
    Q_OBJECT

public:
    explicit ItemButton(QWidget* parent = nullptr);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void set_label_state(const char* name, bool active);
};

} // namespace brackwood
