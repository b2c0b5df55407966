#include "pages/accounts/account_widget.hpp"

#include "core_lib/qt/async.hpp"
#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/widgets.hpp"
#include "pages/gui_app.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>

namespace brackwood {
namespace {

/// The keys themselves, or the context-menu event that some systems make of them: whichever comes second goes to the
/// menu that the first has opened.
bool asks_for_menu(const QEvent& event)
{
    if (event.type() == QEvent::ContextMenu)
        return static_cast<const QContextMenuEvent&>(event).reason() == QContextMenuEvent::Keyboard;
    if (event.type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    return (key.key() == Qt::Key_Menu && key.modifiers() == Qt::NoModifier) ||
           (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

class MenuKeys : public QObject {
public:
    explicit MenuKeys(QListWidget& list) : QObject(&list), list_(list) {}

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (!asks_for_menu(*event) || QApplication::activePopupWidget())
            return false;
        auto* row = qobject_cast<AccountWidget*>(list_.itemWidget(list_.currentItem()));
        if (!row)
            return false;
        row->show_right_click_menu(row->rect().center());
        return true;
    }

private:
    QListWidget& list_;
};

} // namespace

AccountWidget::AccountWidget(GuiApp& app, QString id, const QString& name, const QPixmap& head, const QString& status,
                             Actions actions, QWidget* parent)
    : QWidget(parent), account_id(std::move(id)), head_icon_label(new QLabel(this)),
      account_name(new ElidedLabel(name, this)), status_label(plain_label(status, TextRole::Muted, this)), app_(app),
      actions_(std::move(actions))
{
    head_icon_label->setObjectName("HeadIcon");
    head_icon_label->setFixedSize(head.deviceIndependentSize().toSize());
    head_icon_label->setPixmap(head);
    set_text_role(account_name, TextRole::Heading);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(metrics::SPACE_XS, 0, metrics::SPACE_XS, 0);
    layout->setSpacing(metrics::SPACE_M);
    layout->addWidget(head_icon_label);
    layout->addWidget(account_name, 1);
    layout->addWidget(status_label);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &AccountWidget::show_right_click_menu);
}

void AccountWidget::show_right_click_menu(const QPoint& position)
{
    // A background refresh rebuilds the list at any moment, so the menu needs nothing of the row once it is open.
    auto* menu = new QMenu(window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [menu](const QString& text, const std::function<void()>& action) {
        menu->addAction(text, menu, [action] {
            if (action)
                guarded(action);
        });
    };
    add(app_.tr_text("Switch to this account"), actions_.switch_account);
    add(app_.tr_text("Check login status"), actions_.check_account);
    add(app_.tr_text("Refresh token"), actions_.refresh_token);
    menu->addSeparator();
    add(app_.tr_text("Delete account"), actions_.delete_account);
    menu->popup(mapToGlobal(position));
}

void AccountWidget::open_menus_from_keyboard(QListWidget& list)
{
    list.installEventFilter(new MenuKeys(list));
}

} // namespace brackwood
