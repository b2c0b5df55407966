#include "pages/accounts/account_page.hpp"

#include "core_lib/common/http.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/qt/announced.hpp"
#include "core_lib/qt/async.hpp"
#include "core_lib/qt/desktop.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/accounts/account_manager.hpp"
#include "pages/accounts/account_widget.hpp"
#include "pages/accounts/login_dialog.hpp"
#include "pages/gui_app.hpp"

#include <QBoxLayout>
#include <QListWidget>
#include <QToolButton>

namespace brackwood {

namespace {

/// The manager's operations may be a plugin's, and so may throw.
template <typename Sender, typename... Args>
void connect_guarded(Sender* sender, void (Sender::*signal)(Args...), AccountPage* page,
                     void (AccountPage::*handler)(Args...))
{
    QObject::connect(sender, signal, page, [=](Args... args) { guarded([&] { (page->*handler)(args...); }); });
}

/// Leaves room for the list's padding. It asks for no width, so a long name is cut short instead of pushing the status
/// out of sight.
QSize item_size_for(int content_height)
{
    return {0, content_height + 2 * metrics::SPACE_M};
}

} // namespace

AccountPage::AccountPage(GuiApp& app, QWidget* parent)
    : QWidget(parent), account_list(new QListWidget(this)),
      add_account_button(primary_button(app.tr_text("Add Account"), this)),
      refresh_button(new QPushButton(app.tr_text("Refresh all"), this)),
      reload_button(new QPushButton(app.tr_text("Reload accounts"), this)),
      delete_all_button(new QPushButton(app.tr_text("Delete All"), this)),
      refresh_avatar_cache_button(new QPushButton(app.tr_text("Refresh avatar cache"), this)), app_(app),
      accounts_(app.account_manager())
{
    lay_out();
    follow_accounts();
    follow_statuses();
    follow_sign_in();
    render_accounts();
}

void AccountPage::set_related_button(QToolButton* button)
{
    related_button_ = button;
    update_related_button();
}

void AccountPage::refresh_accounts()
{
    accounts_.refresh_all_tokens();
}

void AccountPage::reload_accounts()
{
    accounts_.reload();
}

void AccountPage::refresh_accounts_head()
{
    for (const auto& account : accounts_.list_accounts())
        request_head(account, true);
}

void AccountPage::start_login_page()
{
    if (login_dialog_) {
        App::logger.info("Destroying existing login dialog...");
        login_dialog_->close();
        login_dialog_->deleteLater();
    }
    add_account_button->setEnabled(false);

    login_dialog_ = new LoginDialog(app_, this);
    login_dialog_->help_label->setText(app_.tr_text("Requesting a Microsoft sign-in code…"));
    login_dialog_->set_code_usable(false);
    connect(login_dialog_->open_browser_button, &QPushButton::clicked, this, &AccountPage::open_sign_in_page);
    connect(login_dialog_, &QDialog::rejected, this, [this] { guarded([this] { accounts_.cancel_login(); }); });
    login_dialog_->show();
    accounts_.start_login();
}

void AccountPage::open_sign_in_page()
{
    // The address comes from the network, and the desktop opens files and starts programs as readily as web pages.
    open_web_address(is_http_url(verification_uri_) ? to_qt(verification_uri_) : MICROSOFT_VERIFY_ENDPOINT);
}

LoginDialog* AccountPage::login_dialog() const
{
    return login_dialog_;
}

QToolButton* AccountPage::related_button() const
{
    return related_button_;
}

void AccountPage::lay_out()
{
    account_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    account_list->setResizeMode(QListView::Adjust);
    AccountWidget::open_menus_from_keyboard(*account_list);
    delete_all_button->setProperty("danger", true);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(metrics::SPACE_S);
    const auto add = [&](QPushButton* button, std::function<void()> action) {
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, [action] { guarded(action); });
    };
    add(add_account_button, [this] { start_login_page(); });
    add(refresh_button, [this] { refresh_accounts(); });
    add(reload_button, [this] { reload_accounts(); });
    add(delete_all_button, [this] { accounts_.delete_all_accounts(); });
    add(refresh_avatar_cache_button, [this] { refresh_accounts_head(); });
    buttons->addStretch();

    auto* list_column = new QVBoxLayout;
    list_column->addWidget(account_list);

    auto* columns = new QHBoxLayout(this);
    set_spacing(columns, metrics::SPACE_L, metrics::SPACE_M);
    columns->addLayout(list_column, 1);
    columns->addLayout(buttons);
}

void AccountPage::follow_accounts()
{
    // A change of the current account is announced through `accounts_changed` as well.
    connect_guarded(&accounts_, &AccountManager::accounts_changed, this, &AccountPage::render_accounts);
    connect_guarded(&accounts_.head_signal, &HeadSignal::updated, this, &AccountPage::show_head);
}

void AccountPage::follow_statuses()
{
    const auto show_on = [this](auto signal, const char* status) {
        connect(&accounts_, signal, this, [this, status](const QString& id) { set_status(id, status); });
    };
    show_on(&AccountManager::token_refresh_started, tr_key("Refreshing…"));
    show_on(&AccountManager::token_refreshed, tr_key("Signed in"));
    show_on(&AccountManager::token_refresh_failed, tr_key("Refresh failed"));
    show_on(&AccountManager::login_status_check_started, tr_key("Checking…"));
    connect_guarded(&accounts_, &AccountManager::login_status_checked, this, &AccountPage::show_login_status);

    connect(&accounts_, &AccountManager::token_refresh_started, this, [this] { refresh_button->setEnabled(false); });
    connect(&accounts_, &AccountManager::token_refresh_queue_finished, this,
            [this] { refresh_button->setEnabled(true); });
}

void AccountPage::follow_sign_in()
{
    LoginSignal* login = &accounts_.login_signal;
    connect_guarded(login, &LoginSignal::device_code_ready, this, &AccountPage::show_device_code);
    connect_guarded(login, &LoginSignal::login_succeeded, this, &AccountPage::store_login);
    connect_guarded(login, &LoginSignal::login_failed, this, &AccountPage::show_login_failure);
    connect(login, &LoginSignal::progress_changed, this, [this](int value, const QString& message, bool busy) {
        if (login_dialog_)
            login_dialog_->set_progress(value, message, busy);
    });
    connect(login, &LoginSignal::finished, this, [this] { add_account_button->setEnabled(true); });
}

void AccountPage::render_accounts()
{
    // Read before clearing: the first question may load the document, which renders too.
    const auto current_id = accounts_.get_current_account_id();
    const auto accounts = accounts_.list_accounts();
    // The keyboard's place, which the player has just used to switch or refresh.
    const auto* focused = account_list->currentItem();
    const QVariant focused_id = focused ? focused->data(Qt::UserRole) : QVariant();

    account_list->clear();
    current_id_ = current_id;
    for (const auto& account : accounts) {
        add_account_item(account, account.id == current_id);
        if (focused_id == to_qt(account.id))
            account_list->setCurrentRow(account_list->count() - 1);
    }
    if (accounts.empty())
        add_empty_item();
    update_related_button();
}

void AccountPage::add_account_item(const AccountSummary& account, bool is_current)
{
    const std::string id = account.id;
    const AccountWidget::Actions actions{
        .switch_account = [this, id] { switch_account(id); },
        .check_account = [this, id] { Q_EMIT accounts_.check_login_status_requested(to_qt(id)); },
        .refresh_token = [this, id] { accounts_.refresh_account_token(id); },
        .delete_account = [this, id] { delete_account(id); }};
    const QPixmap head = accounts_.get_head_pixmap(account.avatar, avatar_size);
    const QString status = is_current ? app_.tr_text("Current") : app_.tr_text("Available");
    auto* row = new AccountWidget(app_, to_qt(id), to_qt(account.display_name), head, status, actions);

    auto* item = new QListWidgetItem(account_list);
    item->setData(Qt::UserRole, row->account_id);
    account_list->setItemWidget(item, row);
    item->setSizeHint(item_size_for(row->sizeHint().height()));
    Announced<AccountWidget>::announce(*row);

    if (!accounts_.has_saved_head(account.avatar))
        request_head(account);
}

void AccountPage::add_empty_item()
{
    auto* item = new QListWidgetItem(app_.tr_text("No accounts yet. Use Add Account to sign in."), account_list);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::NoItemFlags);
    item->setSizeHint(item_size_for(avatar_size.height()));
}

AccountWidget* AccountPage::find_account_widget(const QString& account_id) const
{
    for (int index = 0; index < account_list->count(); ++index) {
        auto* row = qobject_cast<AccountWidget*>(account_list->itemWidget(account_list->item(index)));
        if (row && row->account_id == account_id)
            return row;
    }
    return nullptr;
}

void AccountPage::set_status(const QString& account_id, const char* status)
{
    const QString text = app_.tr_text(status);
    if (auto* row = find_account_widget(account_id))
        row->status_label->setText(text);
}

void AccountPage::show_login_status(const QString& account_id, const AccountLoginStatus& status)
{
    const auto account = accounts_.get_account(to_std(account_id));
    if (!account)
        return;

    const QString name = to_qt(account->display_name);
    QString message;
    if (!status.success) {
        const QString error = to_qt(status.error.value_or(""));
        set_status(account_id, tr_key("Check failed"));
        message = app_.tr_text("Unable to check login status: {error}",
                               {{"error", error.isEmpty() ? QString("Unknown error") : error}});
    } else if (status.access_token_is_valid) {
        set_status(account_id, tr_key("Signed in"));
        message = app_.tr_text("{account} is currently signed in.", {{"account", name}});
    } else {
        set_status(account_id, tr_key("Expired"));
        message = app_.tr_text("{account}'s session has expired.", {{"account", name}});
    }
    messagebox::info(this, app_.tr_text("Account status"), message);
}

void AccountPage::request_head(const AccountSummary& account, bool force)
{
    accounts_.request_account_head(account.id, account.player_name(), avatar_size.width(), force);
}

void AccountPage::show_head(const QString& account_id)
{
    const auto account = accounts_.get_account(to_std(account_id));
    if (!account)
        return;
    const QPixmap head = accounts_.get_head_pixmap(account->avatar, avatar_size);
    if (auto* row = find_account_widget(account_id))
        row->head_icon_label->setPixmap(head);
    update_related_button();
}

void AccountPage::update_related_button()
{
    if (!related_button_)
        return;
    const auto* row = current_id_ ? find_account_widget(to_qt(*current_id_)) : nullptr;
    related_button_->setIcon(row ? QIcon(row->head_icon_label->pixmap())
                                 : app_.get_icon(app_.icon_dir() / "head.png", true));
}

void AccountPage::delete_account(const std::string& account_id)
{
    if (accounts_.remove_account(account_id))
        accounts_.save();
}

void AccountPage::switch_account(const std::string& account_id)
{
    accounts_.set_current_account(account_id);
    accounts_.save();
}

void AccountPage::show_device_code(const Json& device)
{
    verification_uri_ = text_at(device, "verification_uri").value_or("");
    if (login_dialog_) {
        const QString instructions = to_qt(text_at(device, "message").value_or(""));
        login_dialog_->help_label->setText(instructions.isEmpty()
                                               ? app_.tr_text("Copy the code below, then continue in your browser.")
                                               : instructions);
        login_dialog_->set_code(to_qt(text_at(device, "user_code").value_or("")));
        login_dialog_->set_code_usable(true);
    }
    open_sign_in_page();
}

void AccountPage::store_login(const LoginResult& login)
{
    const auto id = accounts_.login_succeeded(login);
    if (const auto dialog = std::exchange(login_dialog_, nullptr)) {
        dialog->accept();
        dialog->deleteLater();
    }
    if (!id)
        return;
    Q_EMIT account_authenticated({{"account_id", to_qt(*id)}});
    if (const auto account = accounts_.get_account(*id))
        request_head(*account);
}

void AccountPage::show_login_failure(const QString& message)
{
    if (!login_dialog_)
        return messagebox::error(this, app_.tr_text("Microsoft sign-in failed"), message);
    login_dialog_->help_label->setText(app_.tr_text("Microsoft sign-in could not be completed."));
    login_dialog_->set_error_message(message);
    login_dialog_->set_code_usable(false);
}

} // namespace brackwood
