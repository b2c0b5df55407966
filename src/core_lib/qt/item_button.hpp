#pragma once

#include <QPushButton>

namespace brackwood {

/// The button that list rows are built on. A style sheet cannot colour a label by the state of its parent,
/// so the button copies its states to its labels as the properties `itemChecked` and `itemHovered`.
class ItemButton : public QPushButton {
    Q_OBJECT

public:
    explicit ItemButton(QWidget* parent = nullptr);

    /// Gives any button that behaviour. A plugin's subclass needs this: it must be PyQt's own object for its
    /// overrides to be called.
    static void mirror_states(QPushButton& button);

    static void set_label_state(QPushButton& button, const std::string& name, bool active);

protected:
    void initStyleOption(QStyleOptionButton* option) const override;
};

} // namespace brackwood
