#include "window/tool_bar.hpp"

#include "core_lib/common/exception.hpp"

#include <QEvent>
#include <QLayout>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTextLayout>
#include <QTimer>

namespace brackwood {
namespace {

constexpr int BUTTON_SIDE = 60;
constexpr int TEXT_BUTTON_WIDTH = 150;
constexpr QSize ICON_SIZE(32, 32);
constexpr QSize ICON_SIZE_BESIDE_TEXT(24, 24);

/// How a button shows itself: never a part of its text, which would be a fragment such as "S…gs".
enum class Look { IconOnly, TextOnly, TextBesideIcon };

Look look_of(const PageButton& button, bool vertical, bool icons_only)
{
    if (button.icon().isNull())
        return Look::TextOnly;
    if (vertical || icons_only || button.text().isEmpty())
        return Look::IconOnly;
    return Look::TextBesideIcon;
}

/// Only sets what differs, since every change has the bar laid out once more.
void show_as(PageButton& button, Look look)
{
    button.setToolTip(button.text().trimmed());
    button.wrap_title(false);
    switch (look) {
    case Look::IconOnly:
        button.setToolButtonStyle(Qt::ToolButtonIconOnly);
        button.setMinimumSize(BUTTON_SIDE, BUTTON_SIDE);
        button.setMaximumSize(BUTTON_SIDE, BUTTON_SIDE);
        return;
    case Look::TextOnly:
        // A longer title wraps onto more lines instead of widening the bar, which would cut the page beside it.
        button.setToolButtonStyle(Qt::ToolButtonTextOnly);
        button.wrap_title(true);
        button.setMinimumSize(TEXT_BUTTON_WIDTH, 0);
        button.setMaximumSize(TEXT_BUTTON_WIDTH, QWIDGETSIZE_MAX);
        return;
    case Look::TextBesideIcon:
        // At its whole width at least, so that a bar too short for it hides it behind its extension instead.
        button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button.setMinimumSize(std::max(BUTTON_SIDE, button.sizeHint().width()), 0);
        button.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return;
    }
}

} // namespace

PageButton::PageButton(QString button_id, QWidget* parent) : QToolButton(parent), button_id_(std::move(button_id))
{
    setCheckable(true);
    setAutoExclusive(true);
}

void PageButton::set_title(const QString& title)
{
    setText(" " + title);
}

void PageButton::wrap_title(bool wrapped)
{
    if (std::exchange(wraps_title_, wrapped) != wrapped)
        updateGeometry();
}

QString PageButton::shown_text(const QStyleOptionToolButton& option) const
{
    if (!wraps_title_)
        return text();
    // The style's own margins, and the blank that the tool button keeps on either side of its text.
    const QSize chrome = style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(), this);
    const int room = TEXT_BUTTON_WIDTH - chrome.width() - 2 * fontMetrics().horizontalAdvance(u' ');
    return wrapped_text(text().trimmed(), font(), std::max(1, room));
}

QSize PageButton::sizeHint() const
{
    if (!wraps_title_)
        return QToolButton::sizeHint();
    QStyleOptionToolButton option;
    initStyleOption(&option);
    QSize text = fontMetrics().size(Qt::TextShowMnemonic, shown_text(option));
    text.rwidth() += 2 * fontMetrics().horizontalAdvance(u' ');
    option.rect.setSize(text);
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, text, this);
}

void PageButton::paintEvent(QPaintEvent* event)
{
    if (!wraps_title_) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text = shown_text(option);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

QString wrapped_text(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // Within a word only where that word alone is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (auto line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join('\n');
}

ToolBar::ToolBar(QWidget* parent) : QToolBar(parent), spacer_(new QWidget(this)), position_timer_(new QTimer(this))
{
    position_timer_->setSingleShot(true);
    connect(position_timer_, &QTimer::timeout, this, &ToolBar::position_changed);
    connect(this, &QToolBar::orientationChanged, this, &ToolBar::update_widget_size);
    // The left and the top share their first corner, so between them the bar only turns.
    connect(this, &QToolBar::orientationChanged, position_timer_, qOverload<>(&QTimer::start));
    // The window's context menu would offer to hide the only means of changing the page.
    toggleViewAction()->setVisible(false);
}

PageButton* ToolBar::add_button(const QString& button_id, const QString& text, const QIcon& icon)
{
    if (button_id.trimmed().isEmpty())
        throw ValueError("Button id must be a non-empty string");
    if (is_button_id_exist(button_id))
        throw ValueError("Button id " + button_id.toStdString() + " already exists");

    auto* button = new PageButton(button_id, this);
    if (!text.isEmpty())
        button->set_title(text);
    button->setIcon(icon);
    button->setIconSize(ICON_SIZE);
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFixedHeight(BUTTON_SIDE);
    buttons_.emplace_back(button);
    return button;
}

void ToolBar::remove_button(PageButton* button)
{
    std::erase(buttons_, button);
    for (auto* action : actions()) {
        if (widgetForAction(action) == button) {
            removeAction(action);
            action->deleteLater();
        }
    }
    button->hide();
    button->deleteLater();
}

void ToolBar::place_spacer()
{
    spacer_action_ = addWidget(spacer_);
}

void ToolBar::insert_before_spacer(PageButton* button, PageButton* next)
{
    auto* before = spacer_action_;
    for (auto* action : actions()) {
        if (next && widgetForAction(action) == next)
            before = action;
    }
    insertWidget(before, button);
}

std::vector<PageButton*> ToolBar::buttons() const
{
    std::vector<PageButton*> alive(buttons_.begin(), buttons_.end());
    std::erase(alive, nullptr);
    return alive;
}

PageButton* ToolBar::find_button(const QString& button_id) const
{
    for (auto* button : buttons()) {
        if (button->button_id() == button_id)
            return button;
    }
    return nullptr;
}

bool ToolBar::is_button_id_exist(const QString& button_id) const
{
    return find_button(button_id) != nullptr;
}

void ToolBar::focus_button(const QString& button_id)
{
    const QPointer<PageButton> button = find_button(button_id);
    if (button)
        button->click();
    if (button)
        button->setFocus();
}

void ToolBar::update_all()
{
    update_widget_size(orientation());
    update();
}

bool ToolBar::event(QEvent* event)
{
    // A button's new text or a widget placed by a plugin reaches the bar only as a request to lay it out anew.
    if (event->type() == QEvent::LayoutRequest)
        refit();
    const bool handled = QToolBar::event(event);
    if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved ||
        event->type() == QEvent::ActionChanged)
        refit();
    return handled;
}

void ToolBar::moveEvent(QMoveEvent* event)
{
    QToolBar::moveEvent(event);
    position_timer_->start();
}

void ToolBar::resizeEvent(QResizeEvent* event)
{
    QToolBar::resizeEvent(event);
    refit();
}

ToolBar::Layout ToolBar::current_layout() const
{
    Layout layout{.orientation = orientation(), .length = orientation() == Qt::Horizontal ? width() : 0};
    for (auto* action : actions()) {
        auto* widget = widgetForAction(action);
        if (!widget || !action->isVisible())
            continue;
        if (const auto* button = qobject_cast<const PageButton*>(widget))
            layout.items.push_back({widget, button->text(), button->icon().isNull()});
        else
            layout.items.push_back({widget, {}, true, widget->sizeHint().width()});
    }
    return layout;
}

void ToolBar::refit()
{
    if (current_layout() != fitted_)
        update_widget_size(orientation());
}

void ToolBar::update_widget_size(Qt::Orientation orientation)
{
    const bool vertical = orientation == Qt::Vertical;
    if (vertical)
        spacer_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    else
        spacer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // Words beside every icon where the bar has room for all of them, else icons alone, as on a side.
    const auto show_all = [&](bool icons_only) {
        // A button on a tool bar is drawn with the bar's icon size, whatever its own.
        if (const auto size = icons_only ? ICON_SIZE : ICON_SIZE_BESIDE_TEXT; iconSize() != size)
            setIconSize(size);
        for (auto* button : buttons())
            show_as(*button, look_of(*button, vertical, icons_only));
    };
    show_all(vertical);
    if (!vertical && layout()->sizeHint().width() > width())
        show_all(true);
    // Measuring changed the buttons, so the request to lay them out that this leaves must find nothing new.
    fitted_ = current_layout();
}

} // namespace brackwood
