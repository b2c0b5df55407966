#pragma once

#include "manager/accounts/records.hpp"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QListWidget;
class QPushButton;
class QToolButton;

namespace brackwood {

class AccountManager;
class AccountWidget;
class GuiApp;
class LoginDialog;

/// Lists the saved accounts and signs new ones in. It keeps no account data: every change that the account manager
/// announces rebuilds the list.
class AccountPage : public QWidget {
    Q_OBJECT

public:
    explicit AccountPage(GuiApp& app, QWidget* parent = nullptr);

    /// The page-bar button whose icon follows the current account's head from now on.
    void set_related_button(QToolButton* button);

    void refresh_accounts();
    void reload_accounts();
    void refresh_accounts_head();
    void start_login_page();
    void open_sign_in_page();

    /// The latest sign-in's dialog, which only success takes away.
    LoginDialog* login_dialog() const;
    /// The row of that account, or null.
    AccountWidget* find_account_widget(const QString& account_id) const;
    QToolButton* related_button() const;

    QListWidget* const account_list;
    QPushButton* const add_account_button;
    QPushButton* const refresh_button;
    QPushButton* const reload_button;
    QPushButton* const delete_all_button;
    QPushButton* const refresh_avatar_cache_button;
    static constexpr QSize avatar_size{32, 32};

Q_SIGNALS:
    /// A sign-in was stored. The one entry is "account_id".
    void account_authenticated(const QVariantMap& account);

private:
    void lay_out();
    void follow_accounts();
    void follow_statuses();
    void follow_sign_in();

    void render_accounts();
    void add_account_item(const AccountSummary& account, bool is_current);
    void add_empty_item();
    /// `status` is a catalogue key.
    void set_status(const QString& account_id, const char* status);
    void show_login_status(const QString& account_id, const AccountLoginStatus& status);

    void request_head(const AccountSummary& account, bool force = false);
    void show_head(const QString& account_id);
    void update_related_button();

    void delete_account(const std::string& account_id);
    void switch_account(const std::string& account_id);

    void show_device_code(const Json& device);
    void store_login(const LoginResult& login);
    void show_login_failure(const QString& message);

    GuiApp& app_;
    AccountManager& accounts_;
    QPointer<LoginDialog> login_dialog_;
    QPointer<QToolButton> related_button_;
    std::optional<std::string> current_id_; ///< As of the last render.
    std::string verification_uri_;
};

} // namespace brackwood
