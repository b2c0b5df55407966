/*
 * Gives the rest of the launcher one object to ask about accounts, and hands most of the work to
 * the parts that it owns. Reads take a snapshot of the store's document and convert its records
 * into details or summaries; edits go to the editor, which commits a new document to the store and
 * sends the manager's signals. A successful load also starts the checking of tokens. A launch
 * draws on several parts: a token can be renewed first, and is then read from the document or from
 * the credential store. The parts hold a reference to the manager and call back into it, so they
 * live and end with it.
 */
#include "manager/accounts/account_manager.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/game/account.hpp"
#include "core_lib/qt/async.hpp"
#include "core_lib/qt/hack.hpp"
#include "core_lib/qt/picture.hpp"
#include "manager/accounts/account_editor.hpp"
#include "manager/accounts/account_store.hpp"
#include "manager/accounts/account_validation.hpp"
#include "manager/accounts/credential_store.hpp"
#include "manager/accounts/head_downloader.hpp"
#include "manager/accounts/login_status_checker.hpp"
#include "manager/accounts/saved_heads.hpp"
#include "manager/accounts/sign_in.hpp"
#include "manager/accounts/store_outage.hpp"
#include "manager/accounts/token_refresher.hpp"
#include "manager/accounts/token_store.hpp"
#include "manager/app.hpp"
#include "manager/settings/settings_manager.hpp"
#include "manager/widget/request.hpp"
#include "manager/widget/widget_manager.hpp"

#include <QEventLoop>
#include <QPointer>

namespace brackwood {

// Takes the first name that is not blank after trimming: a Minecraft name of two spaces and the
// username `player1 ` give `player1`.
std::string display_name_of(const Account& account)
{
    for (const auto& name : {trim(account.minecraft_name), trim(account.username)}) {
        if (!name.empty())
            return name;
    }
    return "Unnamed Account";
}

namespace {

AccountDetail detail_of(const Account& account)
{
    AccountDetail detail;
    for_each_field(ACCOUNT_FIELDS, [&](const auto& field) { detail.*field.detail = account.*field.account; });
    detail.display_name = display_name_of(account);
    return detail;
}

AccountSummary summary_of(const Account& account)
{
    return detail_of(account);
}

} // namespace

/// They reach each other's work through the manager's virtual operations, so that a plugin's patch is seen.
struct AccountManager::Parts {
    // Members are built in the order of their declaration, not of this list, so tokens has to stay
    // declared before store, and both before the parts that take them. The manager's parts_ is not
    // set until all of them are built, so no constructor here may call a manager operation that
    // goes through it.
    Parts(AccountManager& manager, std::shared_ptr<CredentialStore> credential_store)
        : tokens(manager, std::move(credential_store)), store(manager, tokens), editor(manager, store, tokens),
          refresher(manager, tokens, store), sign_in(manager, store), status(manager), heads(manager, store),
          saved_heads(manager)
    {}

    TokenStore tokens;
    AccountStore store;
    AccountEditor editor;
    TokenRefresher refresher;
    SignIn sign_in;
    LoginStatusChecker status;
    HeadDownloader heads;
    SavedHeads saved_heads;
};

AccountManager::AccountManager(App& app, std::shared_ptr<CredentialStore> credential_store)
    : app_(app), parts_(std::make_unique<Parts>(*this, credential_store ? credential_store : system_credential_store()))
{
    // The manager is the receiver of its own signals, so a request emitted on another thread is
    // queued by Qt and runs on the manager's thread.
    connect(this, &AccountManager::check_login_status_requested, this,
            [this](const QString& account_id) { guarded([&] { parts_->status.check(to_std(account_id)); }); });
    connect(this, &AccountManager::account_load, this, [this] { guarded([this] { load(); }); });
}

// Defined here, where Parts is a complete type, which the unique_ptr needs in order to delete it.
AccountManager::~AccountManager() = default;

AccountSettings AccountManager::account_settings() const
{
    return app_.settings_manager().get<AccountSettings>();
}

bool AccountManager::settings_use_system_keyring() const
{
    return account_settings().credentials_save_method == "system-keyring";
}

bool AccountManager::token_setting_in_force() const
{
    return !app_.settings_manager().holds_forced_defaults(AccountSettings::SECTION);
}

// While the settings hold forced defaults, the choice of the player is not known, so the document
// decides: if it contains plain tokens, new ones stay in the file too, and otherwise they go to
// the credential store.
bool AccountManager::keeps_tokens_in_store() const
{
    return token_setting_in_force() ? settings_use_system_keyring() : !contains_plaintext_tokens(*accounts());
}

int AccountManager::settings_token_refresh_interval() const
{
    return account_settings().token_refresh_interval;
}

std::optional<std::string> AccountManager::settings_custom_client_id() const
{
    return account_settings().custom_client_id;
}

std::string AccountManager::get_client_id()
{
    return settings_custom_client_id().value_or(CLIENT_ID);
}

fs::path AccountManager::default_account_path() const
{
    return app_.work_dir() / DEFAULT_ACCOUNT_RELATIVE_PATH;
}

fs::path AccountManager::path() const
{
    return parts_->store.path();
}

// The pointer is a snapshot. A caller that keeps references into the document, or reads it more
// than once, should hold on to one pointer, because a commit puts another document in its place.
std::shared_ptr<const Json> AccountManager::accounts() const
{
    return parts_->store.document();
}

bool AccountManager::is_loaded() const
{
    // Only a valid document ever takes the place of the empty one.
    return !accounts()->empty();
}

bool AccountManager::is_modified() const
{
    return parts_->store.is_modified();
}

// Without a path this reads the default file, even if another one was loaded before. A load that
// failed because a move of the tokens is waiting leaves the refresher to wait for the store. The
// document is copied into the result just when the caller asks for it.
AccountManager::LoadResult AccountManager::load(const std::optional<fs::path>& path, bool return_value)
{
    if (!parts_->store.load(path.value_or(default_account_path()))) {
        if (parts_->store.waiting_move())
            parts_->refresher.await_store_for_move();
        return {false, std::nullopt};
    }
    Q_EMIT accounts_changed();
    start_token_refresh_daemon();
    return {true, return_value ? std::make_optional<Json>(*accounts()) : std::optional<Json>()};
}

// Reads the store's present path again, where a plain load() would go back to the default one.
AccountManager::LoadResult AccountManager::reload()
{
    return load(path());
}

bool AccountManager::save(const std::optional<fs::path>& path, bool create_backup)
{
    return parts_->store.save(path.value_or(this->path()), create_backup);
}

bool AccountManager::create_accounts(const std::optional<fs::path>& path)
{
    return parts_->store.create(path.value_or(default_account_path()));
}

bool AccountManager::contains(const std::string& account_id, bool show_error)
{
    const bool exists = account_document::is_account_exists(*accounts(), account_id);
    if (!exists && show_error)
        report_error(fmt::format("Account ID {} does not exist.", account_id), "not_found");
    return exists;
}

std::vector<AccountSummary> AccountManager::list_accounts()
{
    // Held for the whole loop, so that the entries stay valid if the document is replaced
    // meanwhile.
    const auto document = accounts();
    std::vector<AccountSummary> summaries;
    for (const auto& entry : account_document::list_accounts(*document).items())
        summaries.push_back(summary_of(account_document::convert_account_data_to_object(*document, entry.key())));
    return summaries;
}

std::optional<AccountDetail> AccountManager::get_account(const std::string& account_id)
{
    // On a worker, the account can be added or removed between the snapshot and the question.
    const auto document = accounts();
    if (!contains(account_id, true) || !account_document::is_account_exists(*document, account_id))
        return std::nullopt;
    return detail_of(account_document::convert_account_data_to_object(*document, account_id));
}

std::optional<std::string> AccountManager::get_current_account_id()
{
    return parts_->store.ensure_loaded() ? account_document::get_current_account_id(*accounts()) : std::nullopt;
}

std::optional<AccountDetail> AccountManager::get_current_account()
{
    const auto id = get_current_account_id();
    return id ? get_account(*id) : std::nullopt;
}

// An absent ID matches when no account is current, and also when the accounts could not be loaded,
// since both give an empty current ID.
bool AccountManager::is_current_account(const std::optional<std::string>& account_id)
{
    return get_current_account_id() == account_id;
}

std::optional<LaunchAccount> AccountManager::get_launch_account(const std::optional<std::string>& account_id)
{
    const auto account = account_id ? get_account(*account_id) : get_current_account();
    if (!account)
        return std::nullopt;

    // The document then holds a placeholder in place of the token. With the keyring switched off
    // in the settings it is not looked up, and the placeholder must not reach the game as if it
    // were a token.
    const bool in_keyring = account->access_token == SYSTEM_KEYRING_KEYWORD;
    if (in_keyring && !settings_use_system_keyring()) {
        Q_EMIT app_.widget_manager().signal.show_warning_message(
            to_qt(fmt::format("Found account profile {} use system keyring to store token. But settings did not allow "
                              "to access system keyring. Please enable it or re-login account and try again.",
                              account->display_name)));
        return std::nullopt;
    }
    // The watch has to exist before the token is asked for, so that it notices a failure during
    // that call. It tells two empty results apart: a store that failed throws an outage, and a
    // token that is simply not there is reported as missing, with the advice to sign in again.
    const StoreFailureWatch watch;
    const auto token = in_keyring ? get_token(account->id, ACCESS_TOKEN_KEYWORD).value_or("") : account->access_token;
    if (token.empty() && watch.failure())
        throw CredentialStoreOutage(to_std(outage_message(app_, Outage::Unread, account->display_name)));
    if (token.empty()) {
        report_error(fmt::format("Credentials for {} are missing. Please sign in again.", account->display_name),
                     "credentials_missing");
        return std::nullopt;
    }
    return LaunchAccount{.account_id = account->id,
                         .player_name = account->player_name(),
                         .minecraft_uuid = account->minecraft_uuid,
                         .access_token = token,
                         .user_type = account->account_type,
                         .user_properties = account->user_properties,
                         .xuid = account->xuid};
}

ValidationResult AccountManager::validate(const CreateAccountRequest& request)
{
    return validate_request(request);
}

ValidationResult AccountManager::validate_update(const UpdateAccountRequest& request)
{
    return validate_request(request);
}

bool AccountManager::set_current_account(const std::optional<std::string>& account_id)
{
    return parts_->editor.set_current(account_id);
}

std::optional<std::string> AccountManager::create_account(const CreateAccountRequest& request)
{
    return parts_->editor.create(request);
}

bool AccountManager::update_account(const std::string& account_id, const UpdateAccountRequest& changes)
{
    return parts_->editor.update(account_id, changes);
}

// The flag arrives in the editor as keep_tokens: true removes the record but leaves its stored
// tokens in place.
bool AccountManager::remove_account(const std::string& account_id, bool recreate)
{
    return parts_->editor.remove(account_id, recreate);
}

bool AccountManager::delete_all_accounts()
{
    return parts_->editor.remove_all();
}

std::string AccountManager::get_token_full_name(const std::string& account_id, const std::string& token_type)
{
    return fmt::format("Account {} Token ({})", account_id, token_type);
}

bool AccountManager::save_token(const std::string& account_id, const std::string& token_type, const std::string& token)
{
    return parts_->tokens.save(account_id, token_type, token);
}

std::optional<std::string> AccountManager::get_token(const std::string& account_id, const std::string& token_type)
{
    return parts_->tokens.get(account_id, token_type);
}

bool AccountManager::delete_token(const std::string& account_id, const std::string& token_type, bool missing_ok)
{
    return parts_->tokens.remove(account_id, token_type, missing_ok);
}

// An unknown account or an empty value gives nothing, and no error is shown. The placeholder is
// looked up in the credential store, and any other value is taken to be the token itself.
std::optional<std::string> AccountManager::get_actual_token(const std::string& token_type, const std::string& raw_value,
                                                            const std::string& account_id)
{
    if (!contains(account_id) || raw_value.empty())
        return std::nullopt;
    return raw_value == SYSTEM_KEYRING_KEYWORD ? get_token(account_id, token_type) : raw_value;
}

// True means that at least one refresh was queued, not that a token has been renewed.
bool AccountManager::refresh_expiring_tokens()
{
    return parts_->refresher.queue_expiring() > 0;
}

int AccountManager::refresh_all_tokens()
{
    return parts_->refresher.queue_all();
}

bool AccountManager::refresh_account_token(const std::string& account_id)
{
    return parts_->refresher.queue_one(account_id) > 0;
}

void AccountManager::start_token_refresh_daemon()
{
    parts_->refresher.start_checking();
}

void AccountManager::stop_token_refresh_daemon()
{
    parts_->refresher.stop_checking();
}

void AccountManager::set_token_refresh_interval(int seconds)
{
    parts_->refresher.set_interval(std::chrono::seconds(seconds));
}

void AccountManager::store_held_tokens(std::chrono::milliseconds patience)
{
    parts_->refresher.store_held_now(patience);
}

std::optional<std::string> AccountManager::refresh_token_before_launch(const std::string& account_id)
{
    using namespace std::chrono_literals;
    // Shared with the callback, which may still run after this method has left by an exception and
    // then needs a place for its answer.
    const auto settled = std::make_shared<SignalTransferItem<TokenRefresher::Outcome>>();
    if (!is_main_thread()) {
        // A worker does not touch the refresher itself: the request is posted to the GUI thread,
        // and the worker blocks until the callback there has answered.
        GuiChannel(this).post([this, account_id, settled] {
            parts_->refresher.renew_for_launch(account_id,
                                               [settled](const auto& failure) { settled->answer(failure); });
        });
        settled->wait(std::nullopt);
        return settled->result().value_or(std::nullopt);
    }

    // A plugin may launch on the GUI thread itself, which must go on serving the refresh meanwhile.
    QEventLoop loop;
    // The loop lives on this stack frame. The QPointer turns null when it is destroyed, so a late
    // callback does not quit a loop that is gone.
    parts_->refresher.renew_for_launch(account_id, [settled, loop = QPointer(&loop)](const auto& failure) {
        settled->answer(failure);
        if (loop)
            loop->quit();
    });
    // The callback may already have run inside the call above. Its quit() then came before exec()
    // and had no effect, so entering the loop now would wait for an end that has passed. A wait of
    // zero just asks whether the answer is there.
    if (!settled->wait(0ms))
        loop.exec();
    if (!settled->wait(0ms))
        throw Cancelled(); // The application is quitting.
    return settled->result().value_or(std::nullopt);
}

bool AccountManager::start_login()
{
    return parts_->sign_in.start();
}

void AccountManager::cancel_login()
{
    parts_->sign_in.cancel();
}

void AccountManager::login_cleanup()
{
    parts_->sign_in.forget();
}

std::optional<std::string> AccountManager::login_succeeded(const LoginResult& account)
{
    return parts_->sign_in.commit(account);
}

bool AccountManager::has_saved_head(const std::string& existing_avatar)
{
    return parts_->saved_heads.has(existing_avatar);
}

// A saved head keeps its proportions, so the result can be smaller than the size asked for: a
// picture of 64 by 32 drawn for 40 by 40 comes out as 40 by 20.
QPixmap AccountManager::get_head_pixmap(const std::string& existing_avatar, const QSize& size)
{
    // A saved head is decoded off the window's thread; until it is there, and where it cannot be, the default is drawn.
    if (const QImage head = parts_->saved_heads.picture(existing_avatar); !head.isNull())
        return QPixmap::fromImage(head.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The default head is a picture in its own colours, which a tint would turn into a plain square.
    return QIcon(to_qt(app_.icon_dir() / "head.png")).pixmap(size);
}

bool AccountManager::request_account_head(const std::string& account_id, const std::string& username, int size,
                                          bool force)
{
    return parts_->heads.request(account_id, username, size, force);
}

// Sends the same message twice: with its code, such as `not_found`, for listeners that act on the
// kind of error, and without it for the player to read.
void AccountManager::report_error(const std::string& message, const char* code)
{
    Q_EMIT error_occurred(code, to_qt(message));
    Q_EMIT app_.widget_manager().signal.show_error_message(to_qt(message));
}

} // namespace brackwood
