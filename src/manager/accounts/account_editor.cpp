/*
 * Carries out the changes to the accounts document that the manager passes on. An edit works on
 * its own copy of the store's document, so an early return simply drops the copy, and a commit
 * comes before the signals, so that listeners who ask the manager find the new state. Failures are
 * reported through the manager with a short code, and the caller gets just false or an empty
 * value. Calls that go back through the manager, such as contains() and remove_account(), use its
 * public operations instead of the parts behind them.
 */
#include "manager/accounts/account_editor.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/game/account.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "manager/accounts/account_store.hpp"
#include "manager/accounts/token_store.hpp"
#include "manager/app.hpp"
#include "manager/widget/widget_manager.hpp"

namespace brackwood {

namespace {

// The field table pairs the member of the request with the member of the account, so a field that
// is missing from ACCOUNT_FIELDS is silently left at its default here.
Account account_of(const CreateAccountRequest& request)
{
    Account account;
    for_each_field(ACCOUNT_FIELDS, [&](const auto& field) { account.*field.account = request.*field.create; });
    return account;
}

/// Edits the stored record instead of building a new one, to keep the members that the launcher does not know.
Json with_changes(Json record, const UpdateAccountRequest& changes)
{
    for_each_field(ACCOUNT_FIELDS, [&]<class Value, class Changed>(const AccountField<Value, Changed>& field) {
        // A field with no update member cannot be changed by a request. One that has a member but
        // carries no change keeps its stored value.
        if (!field.update)
            return;
        if (const auto value = change_of<Value>(changes.*field.update))
            account_document::set_record_field(record, field.account, *value);
    });
    return record;
}

std::optional<QString> for_signal(const std::optional<std::string>& account_id)
{
    return account_id ? std::optional(to_qt(*account_id)) : std::nullopt;
}

} // namespace

AccountEditor::AccountEditor(AccountManager& manager, AccountStore& store, TokenStore& tokens)
    : manager_(manager), store_(store), tokens_(tokens)
{}

bool AccountEditor::set_current(const std::optional<std::string>& account_id)
{
    // The store is loaded before the ID is looked up in it. An absent ID skips the lookup, as it
    // means that no account is to be current.
    if (!store_.ensure_loaded() || (account_id && !manager_.contains(*account_id, true)))
        return false;
    Json document = *store_.document();
    // Choosing the account that is current already succeeds without a commit and without signals.
    if (account_document::get_current_account_id(document) == account_id)
        return true;
    try {
        account_document::set_current_account_id(document, account_id);
    } catch (const AccountException& error) {
        manager_.report_error("Unable to set current account: " + error.user_message(), "switch_failed");
        return false;
    }
    store_.commit(std::move(document));
    Q_EMIT manager_.current_account_changed(for_signal(account_id));
    Q_EMIT manager_.accounts_changed();
    return true;
}

std::optional<std::string> AccountEditor::create(const CreateAccountRequest& request)
{
    const std::string& id = request.account_id;
    if (!store_.ensure_loaded() || !accepts(manager_.validate(request)))
        return std::nullopt;
    if (manager_.contains(id)) {
        manager_.report_error(fmt::format("Account ID {} already exists.", id), "already_exists");
        return std::nullopt;
    }
    Json document = *store_.document();
    try {
        account_document::create_account(account_of(request), document);
    } catch (const AccountException& error) {
        manager_.report_error(fmt::format("Unable to create account: {}", error.what()), "create_failed");
        return std::nullopt;
    }
    if (!put_tokens_away(document, id))
        return std::nullopt;

    store_.commit(std::move(document));
    Q_EMIT manager_.account_created(to_qt(id));
    Q_EMIT manager_.accounts_changed();
    return id;
}

bool AccountEditor::update(const std::string& account_id, const UpdateAccountRequest& changes)
{
    if (!manager_.contains(account_id, true) || !accepts(manager_.validate_update(changes)))
        return false;
    const auto before = store_.document();
    Json document = *before;
    try {
        Json record = with_changes(account_document::get_account(document, account_id), changes);
        account_document::update_account(document, account_id, record);
    } catch (const AccountException& error) {
        manager_.report_error(fmt::format("Unable to update account: {}", error.what()), "update_failed");
        return false;
    }
    // A change that carries neither token, such as a new name, does not touch the credential
    // store, so it still works when that store cannot be reached.
    if ((changes.access_token || changes.refresh_token) && !put_tokens_away(document, account_id))
        return false;
    // Compared after the token step, so that the document is judged in the form in which it would
    // be committed. When nothing differs, the update succeeds with no commit and no signals.
    if (same_json(document, *before))
        return true;

    store_.commit(std::move(document));
    Q_EMIT manager_.account_updated(to_qt(account_id));
    Q_EMIT manager_.accounts_changed();
    return true;
}

bool AccountEditor::remove(const std::string& account_id, bool keep_tokens)
{
    if (!manager_.contains(account_id, true))
        return false;
    const auto before = store_.document();
    Json document = *before;
    try {
        account_document::remove_account(document, account_id);
    } catch (const AccountException& error) {
        manager_.report_error("Unable to remove account: " + error.user_message(), "remove_failed");
        return false;
    }
    // Read from the edited copy before the move below gives that copy away. The comparison further
    // down needs it: with `a` current, removing `b` leaves `a` and sends no change of the current
    // account.
    const auto current = account_document::get_current_account_id(document);
    store_.commit(std::move(document));
    // Tokens go after the commit, so a removal that failed has not cost the account its tokens.
    // The record comes from the earlier snapshot, since the new document no longer has it.
    if (!keep_tokens)
        delete_tokens(account_id, account_document::get_account(*before, account_id));

    Q_EMIT manager_.account_removed(to_qt(account_id));
    if (current != account_document::get_current_account_id(*before))
        Q_EMIT manager_.current_account_changed(for_signal(current));
    Q_EMIT manager_.accounts_changed();
    return true;
}

bool AccountEditor::remove_all()
{
    if (manager_.list_accounts().empty())
        return true;
    const App& app = manager_.app();
    if (!messagebox::ask_yes_no(app.main_window(), app.tr_text("Delete all accounts"),
                                app.tr_text("Delete every saved account? This cannot be undone."),
                                {.default_button = QMessageBox::No}))
        return false;

    // The list is a copy, so removing accounts does not disturb the loop. The first refusal ends
    // it before the save, and the accounts removed up to then stay removed.
    for (const auto& account : manager_.list_accounts()) {
        if (!manager_.remove_account(account.id))
            return false;
    }
    return manager_.save();
}

bool AccountEditor::accepts(const ValidationResult& result)
{
    if (!result.is_valid())
        manager_.report_error(result.text(), "validation_failed");
    return result.is_valid();
}

bool AccountEditor::put_tokens_away(Json& document, const std::string& account_id)
{
    return !manager_.keeps_tokens_in_store() ||
           tokens_.deposit(account_id, account_document::get_account(document, account_id));
}

void AccountEditor::delete_tokens(const std::string& account_id, const Json& record)
{
    bool left_behind = false;
    // A failure for one kind does not keep the next from being tried, and several failures still
    // give a single warning. A failure counts just when the record held the placeholder, which
    // says that the token was in the store.
    for (const char* kind : TOKEN_KINDS) {
        // A player who keeps tokens in the file may have no credential store at all, which is worth no warning.
        if (!manager_.delete_token(account_id, kind, true) && is_placeholder(record, kind))
            left_behind = true;
    }
    if (left_behind) {
        const App& app = manager_.app();
        Q_EMIT app.widget_manager().signal.show_warning_message(
            app.tr_text("The account was removed, but its tokens could not be deleted from the system keyring. "
                        "Look for entries named \"Account {id} Token\" there.",
                        {{"id", to_qt(account_id)}}));
    }
}

} // namespace brackwood
