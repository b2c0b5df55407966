#include "window/tool_bar.hpp"

#include "core_lib/common/exception.hpp"

#include <QTimer>

namespace brackwood {
namespace {

constexpr int BUTTON_SIDE = 60;
constexpr int TEXT_BUTTON_WIDTH = 150;
constexpr QSize ICON_SIZE(32, 32);
constexpr QSize ICON_SIZE_BESIDE_TEXT(24, 24);

void fit_button(PageButton& button, bool vertical)
{
    button.setToolTip(button.text().trimmed());
    button.setMinimumSize(0, 0);
    button.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    if (button.icon().isNull()) {
        button.setToolButtonStyle(Qt::ToolButtonTextOnly);
        button.setFixedWidth(TEXT_BUTTON_WIDTH);
    } else if (vertical || button.text().isEmpty()) {
        button.setToolButtonStyle(Qt::ToolButtonIconOnly);
        button.setFixedSize(BUTTON_SIDE, BUTTON_SIDE);
    } else {
        button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button.setMinimumWidth(BUTTON_SIDE);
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

void ToolBar::insert_before_spacer(PageButton* button)
{
    insertWidget(spacer_action_, button);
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

void ToolBar::moveEvent(QMoveEvent* event)
{
    QToolBar::moveEvent(event);
    position_timer_->start();
}

void ToolBar::update_widget_size(Qt::Orientation orientation)
{
    const bool vertical = orientation == Qt::Vertical;
    // A button on a tool bar is drawn with the bar's icon size, whatever its own.
    setIconSize(vertical ? ICON_SIZE : ICON_SIZE_BESIDE_TEXT);
    if (vertical)
        spacer_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    else
        spacer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (auto* button : buttons())
        fit_button(*button, vertical);
}

} // namespace brackwood
