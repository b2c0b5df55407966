#pragma once

#include <QLayout>
#include <QPushButton>

#include <span>

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace brackwood {

class GuiApp;
struct EditableSettings;

/// One card of the main page.
class SettingsItem : public QPushButton {
    Q_OBJECT

public:
    explicit SettingsItem(const QString& title, const QString& description = {}, QWidget* parent = nullptr);

    // A button measures its own text, and this one has only labels.
    QSize sizeHint() const override { return layout()->totalSizeHint(); }
    QSize minimumSizeHint() const override { return layout()->totalMinimumSize(); }
};

/// The English label of one allowed value of a setting.
struct ChoiceLabel {
    std::string_view value;
    const char* label;
};

/// The frame of a sub-page: a back button and a title above `content_layout`. Every text is given translated.
class SettingsSubPage : public QWidget {
    Q_OBJECT

public:
    /// Expanding content takes the free height; any other scrolls when the window is too low for it.
    SettingsSubPage(GuiApp& app, const QString& title, bool expand_content = false);

    /// Copies the values of this sub-page's editors into `settings`.
    virtual void write_to(EditableSettings& /*settings*/) const {}

    void add_section_title(const QString& title);

    QVBoxLayout* const content_layout;

Q_SIGNALS:
    void back_requested();
    void edited();

protected:
    /// Escape leads back as the back button does, once no widget inside has taken it.
    void keyPressEvent(QKeyEvent* event) override;

    void add_label(const QString& text);
    void add_help_text(const QString& text);

    /// Adds a drop-down or a spin box, over which the wheel scrolls the sub-page instead of changing the value.
    void add_editor(QWidget* editor);

    // Each of these editors emits `edited` when it changes.
    QCheckBox* add_check_box(const QString& text, bool checked);
    QComboBox* add_choice_combo(const std::string& section, const std::string& field,
                                std::span<const ChoiceLabel> labels, const std::string& current);

    GuiApp& app_;
};

/// A plain-text label that settings.qss addresses by name.
QLabel* named_label(const QString& text, const char* object_name);
QScrollArea* scroll_area_for(QLayout* layout);

/// The stored value behind a combo box's current item.
std::string current_value(const QComboBox* combo);
/// Selects the item with that value, or else the first.
void select_value(QComboBox* combo, const std::string& value);

} // namespace brackwood
