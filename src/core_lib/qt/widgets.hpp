#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

class QLayout;

namespace brackwood {

/// A label that never takes its text for HTML.
QLabel* plain_label(const QString& text = {}, QWidget* parent = nullptr);

enum class TextRole {
    Title,   ///< names a page or a dialog
    Heading, ///< names a section or a list row
    Muted,   ///< hints and secondary lines
    Error,
};

/// Gives the label one of the application style sheet's text styles (the property `role`).
void set_text_role(QLabel* label, TextRole role);
QLabel* plain_label(const QString& text, TextRole role, QWidget* parent = nullptr);

/// The one button of a page or a dialog that is drawn in the accent colour.
QPushButton* primary_button(const QString& text = {}, QWidget* parent = nullptr);

/// One line of plain text that is cut short with "…" instead of widening its layout. `text()` stays whole,
/// and the tool tip shows it whenever it does not fit.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QString visible_text() const;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

/// A drop-down as wide as its longest entry, also of the entries that arrive after it was first laid out: Qt measures
/// the least width of a drop-down that adjusts to its contents only once, and a layout short of room would then cut the
/// later entries to a fragment.
class FittedComboBox : public QComboBox {
public:
    explicit FittedComboBox(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
};

/// The picture with the round corners that the launcher's own coloured icons have.
QPixmap with_round_corners(const QPixmap& picture);

/// A tool tip that shows the text as it is; tool tips have no plain-text mode.
QString plain_tooltip(const QString& text);

/// Sets a property that style sheets select on, and has their rules applied anew.
void set_style_property(QWidget* widget, const char* name, const QVariant& value);

/// The same margin on all four sides, and the gap between the items.
void set_spacing(QLayout* layout, int margin, int spacing);

} // namespace brackwood
