#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;

namespace brackwood {

class GuiApp;

/// One row of the account list: head, name and status, with a menu of what can be done to the account.
class AccountWidget : public QWidget {
    Q_OBJECT

public:
    /// What the menu's entries do. They may be called after the row has gone.
    struct Actions {
        std::function<void()> switch_account;
        std::function<void()> check_account;
        std::function<void()> refresh_token;
        std::function<void()> delete_account;
    };

    AccountWidget(GuiApp& app, QString id, const QString& name, const QPixmap& head, const QString& status,
                  Actions actions = {}, QWidget* parent = nullptr);

    void show_right_click_menu(const QPoint& position);
    const Actions& actions() const { return actions_; }

    /// Has the Menu key and Shift+F10 open the menu of the list's current row, which the list itself would ignore.
    static void open_menus_from_keyboard(QListWidget& list);

    const QString account_id;
    QLabel* const head_icon_label;
    QLabel* const account_name;
    QLabel* const status_label;

private:
    GuiApp& app_;
    Actions actions_;
};

} // namespace brackwood
