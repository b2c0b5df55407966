/*
 * Builds small Qt widgets and helpers whose text is shown literally and whose look follows the
 * application style sheet. Text roles and other styled states are plain dynamic properties, and
 * set_style_property sets them and has the style matched again on a widget that is already
 * polished. ElidedLabel keeps its whole text and shortens it at paint time, so painting and the
 * tool tip both go through visible_text and agree on what is cut.
 */
#include "core_lib/qt/widgets.hpp"

#include <QHelpEvent>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <array>

namespace brackwood {

QLabel* plain_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The format is set before the text, so the text is not examined for markup first.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void set_text_role(QLabel* label, TextRole role)
{
    // Indexed by the value of TextRole, so the order must match the enum: Muted is 2 and gives
    // "muted". A value past the end makes at() throw.
    static constexpr std::array NAMES{"title", "heading", "muted", "error"};
    set_style_property(label, "role", NAMES.at(static_cast<std::size_t>(role)));
}

QLabel* plain_label(const QString& text, TextRole role, QWidget* parent)
{
    QLabel* label = plain_label(text, parent);
    set_text_role(label, role);
    return label;
}

QPushButton* primary_button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("primary", true);
    return button;
}

FittedComboBox::FittedComboBox(QWidget* parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(AdjustToContents);
}

QSize FittedComboBox::minimumSizeHint() const
{
    const auto least = QComboBox::minimumSizeHint();
    // sizeHint follows the current entries, so the larger of the two widths lets the minimum grow
    // with them.
    return {std::max(least.width(), sizeHint().width()), least.height()};
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

QString ElidedLabel::visible_text() const
{
    // A label's size hint rounds the advance, which can come out one pixel short of what eliding asks for.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() + 1);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A least width of 0 lets a layout shrink the label below its text; the height still comes
    // from QLabel.
    return {0, QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::event(QEvent* event)
{
    // A tool tip set by the caller wins, and a text that fits falls through to QLabel.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && visible_text() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plain_tooltip(text()), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    drawFrame(&painter);
    const int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine;
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), visible_text(), foregroundRole());
}

QPixmap with_round_corners(const QPixmap& picture)
{
    if (picture.isNull())
        return {};
    QPixmap rounded(picture.size());
    rounded.setDevicePixelRatio(picture.devicePixelRatio());
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Relative radii are percentages of half the side: a picture 100 wide gets 40% of 50, a radius
    // of 20.
    painter.drawRoundedRect(QRectF({}, picture.deviceIndependentSize()), 40, 40, Qt::RelativeSize);
    // From here the black shape is a mask: SourceIn keeps the picture where the shape is opaque
    // and fades it along the smoothed edge.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.drawPixmap(0, 0, picture);
    return rounded;
}

QString plain_tooltip(const QString& text)
{
    return text.isEmpty() ? text : "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>";
}

void set_style_property(QWidget* widget, const char* name, const QVariant& value)
{
    widget->setProperty(name, value);
    // A widget that has not been polished yet will see the property when it is.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        // Selectors on a property are matched when a widget is polished, so a new value shows
        // after unpolish and polish.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

void set_spacing(QLayout* layout, int margin, int spacing)
{
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
}

} // namespace brackwood
