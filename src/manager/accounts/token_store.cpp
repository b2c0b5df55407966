#include "manager/accounts/token_store.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/game/account.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/accounts/credential_store.hpp"
#include "manager/accounts/store_outage.hpp"
#include "manager/app.hpp"
#include "manager/widget/widget_manager.hpp"

#include <span>

namespace brackwood {

namespace {

constexpr const char* MIGRATION_FAILED = "credential_migration_failed";

struct TokenWrite {
    const char* kind;
    std::string token;
    std::optional<std::string> previous;
};

void roll_back(AccountManager& manager, const std::string& account_id, std::span<const TokenWrite> written)
{
    for (const auto& write : written) {
        if (write.previous && !write.previous->empty())
            manager.save_token(account_id, write.kind, *write.previous);
        else
            manager.delete_token(account_id, write.kind, true);
    }
}

Json stored_record(const Json& accounts, const std::string& account_id)
{
    return account_document::is_account_exists(accounts, account_id)
               ? account_document::get_account(accounts, account_id)
               : Json::object();
}

bool holds_plaintext_token(const Json& record)
{
    return !std::ranges::all_of(TOKEN_KINDS, [&](const char* kind) { return is_placeholder(record, kind); });
}

using HeldTokens = std::map<std::string, std::map<std::string, std::string>>;

bool holds_token(const HeldTokens& held, const std::string& account_id, const std::string& kind,
                 const std::string& token)
{
    const auto account = held.find(account_id);
    if (account == held.end())
        return false;
    const auto found = account->second.find(kind);
    return found != account->second.end() && found->second == token;
}

void erase_token(HeldTokens& held, const std::string& account_id, const std::string& kind)
{
    if (const auto account = held.find(account_id);
        account != held.end() && account->second.erase(kind) > 0 && account->second.empty())
        held.erase(account);
}

} // namespace

bool is_placeholder(const Json& record, const char* kind)
{
    return text_at(record, kind) == SYSTEM_KEYRING_KEYWORD;
}

bool contains_plaintext_tokens(const Json& accounts)
{
    const Json& records = account_document::list_accounts(accounts);
    return std::any_of(records.begin(), records.end(), holds_plaintext_token);
}

TokenStore::TokenStore(AccountManager& manager, std::shared_ptr<CredentialStore> store)
    : manager_(manager), store_(std::move(store))
{}

bool TokenStore::save(const std::string& account_id, const std::string& kind, const std::string& token)
{
    if (!is_one_of(kind, TOKEN_KINDS)) {
        App::logger.error("Unsupported account token type: '{}'", kind);
        return false;
    }
    if (token.empty()) {
        App::logger.error("Refusing to save an empty or invalid account token.");
        return false;
    }
    try {
        const std::scoped_lock writing(write_mutex_);
        store_->write(AccountManager::get_token_full_name(account_id, kind), token);
        release(account_id, kind);
        return true;
    } catch (const CredentialStoreError& error) {
        App::logger.error("Unable to save token for account {}. Error: {}", account_id, error.what());
        // Without a watch, a plugin called it, and nobody else tells the player.
        if (!StoreFailureWatch::note(error.what()))
            show_failure(account_id, stored_record(*manager_.accounts(), account_id));
        return false;
    }
}

std::optional<std::string> TokenStore::get(const std::string& account_id, const std::string& kind)
{
    try {
        return read(account_id, kind);
    } catch (const CredentialStoreError& error) {
        App::logger.error("Unable to get token for account {}. Error: {}", account_id, error.what());
        StoreFailureWatch::note(error.what());
        return std::nullopt;
    }
}

bool TokenStore::remove(const std::string& account_id, const std::string& kind, bool missing_ok)
{
    const std::scoped_lock writing(write_mutex_);
    release(account_id, kind);
    try {
        if (store_->remove(AccountManager::get_token_full_name(account_id, kind)) || missing_ok)
            return true;
        App::logger.error("Account token does not exist for account {}: no such entry", account_id);
    } catch (const CredentialStoreError& error) {
        App::logger.error("Unable to delete token for account {}. Error: {}", account_id, error.what());
        StoreFailureWatch::note(error.what());
    }
    return false;
}

std::optional<std::string> TokenStore::read(const std::string& account_id, const std::string& kind)
{
    {
        const std::scoped_lock lock(held_mutex_);
        if (const auto account = held_.find(account_id); account != held_.end() && account->second.contains(kind))
            return account->second.at(kind);
    }
    return store_->read(AccountManager::get_token_full_name(account_id, kind));
}

void TokenStore::hold(const std::string& account_id, const std::string& access_token, const std::string& refresh_token)
{
    const std::scoped_lock lock(held_mutex_);
    held_[account_id] = {{ACCESS_TOKEN_KEYWORD, access_token}, {REFRESH_TOKEN_KEYWORD, refresh_token}};
}

bool TokenStore::holds(const std::string& account_id) const
{
    const std::scoped_lock lock(held_mutex_);
    return held_.contains(account_id);
}

bool TokenStore::holds_any() const
{
    const std::scoped_lock lock(held_mutex_);
    return !held_.empty();
}

TokenStore::HeldStorage TokenStore::store_held()
{
    HeldStorage storage;
    if (!store_->takes_writes_unasked()) {
        storage.still_held = holds_any();
        return storage;
    }
    for (const auto& [account_id, tokens] : held()) {
        bool wrote_all = true;
        for (const auto& [kind, token] : tokens) {
            // Readers take the held token until it is in the store; a removal or a newer token that came first stays.
            const std::scoped_lock writing(write_mutex_);
            if (!is_held(account_id, kind, token)) {
                wrote_all = false;
                continue;
            }
            try {
                store_->write(AccountManager::get_token_full_name(account_id, kind), token);
            } catch (const CredentialStoreError& error) {
                App::logger.info("The credential store still refuses the held tokens: {}", error.what());
                storage.still_held = true;
                return storage;
            }
            release_if_held(account_id, kind, token);
        }
        if (wrote_all && !holds(account_id))
            storage.stored.push_back(account_id);
    }
    storage.still_held = holds_any();
    return storage;
}

bool TokenStore::answers_unasked()
{
    if (!store_->takes_writes_unasked())
        return false;
    try {
        // Any entry will do: a store that answers says whether it is there.
        store_->read(AccountManager::get_token_full_name("", ACCESS_TOKEN_KEYWORD));
        return true;
    } catch (const CredentialStoreError& error) {
        App::logger.info("The credential store still cannot be reached: {}", error.what());
        return false;
    }
}

std::map<std::string, std::map<std::string, std::string>> TokenStore::held() const
{
    const std::scoped_lock lock(held_mutex_);
    return held_;
}

bool TokenStore::is_held(const std::string& account_id, const std::string& kind, const std::string& token) const
{
    const std::scoped_lock lock(held_mutex_);
    return holds_token(held_, account_id, kind, token);
}

void TokenStore::release_if_held(const std::string& account_id, const std::string& kind, const std::string& token)
{
    const std::scoped_lock lock(held_mutex_);
    if (holds_token(held_, account_id, kind, token))
        erase_token(held_, account_id, kind);
}

void TokenStore::release(const std::string& account_id, const std::string& kind)
{
    const std::scoped_lock lock(held_mutex_);
    erase_token(held_, account_id, kind);
}

/// The refresh token is written last, so no roll-back ever touches it: it can always replace a lost access token.
bool TokenStore::deposit(const std::string& account_id, Json& record)
{
    const StoreFailureWatch watch;
    std::vector<TokenWrite> writes;
    for (const char* kind : TOKEN_KINDS) {
        if (is_placeholder(record, kind))
            continue;
        writes.push_back({kind, text_at(record, kind).value_or(""), manager_.get_token(account_id, kind)});
        // A roll-back would take the unreadable entry for an absent one, and delete a good token.
        if (watch.failure()) {
            show_failure(account_id, record);
            return false;
        }
    }
    for (auto write = writes.begin(); write != writes.end(); ++write) {
        if (!manager_.save_token(account_id, write->kind, write->token)) {
            roll_back(manager_, account_id, {writes.begin(), write});
            if (watch.failure())
                show_failure(account_id, record);
            return false;
        }
    }
    for (const auto& write : writes)
        record[write.kind] = SYSTEM_KEYRING_KEYWORD;
    return true;
}

std::optional<TokenStore::Migration> TokenStore::migrate_to_store(Json& accounts)
{
    Migration migration{.changed = contains_plaintext_tokens(accounts)};
    const bool told_elsewhere = StoreFailureWatch::someone_tells_player();
    const StoreFailureWatch watch(/*tells_player=*/true);
    for (const auto& entry : account_document::list_accounts(accounts).items()) {
        const std::string& id = entry.key();
        if (!deposit(id, account_document::get_account(accounts, id))) {
            if (watch.failure())
                report_unmoved(told_elsewhere);
            else
                manager_.report_error(
                    fmt::format("Unable to migrate credentials for account {} to the system keyring.", id),
                    MIGRATION_FAILED);
            return std::nullopt;
        }
    }
    return migration;
}

std::optional<TokenStore::Migration> TokenStore::migrate_to_document(Json& accounts)
{
    std::vector<std::string> copied;
    std::vector<std::string> missing;
    for (const auto& entry : account_document::list_accounts(accounts).items()) {
        const std::string& id = entry.key();
        Json& record = account_document::get_account(accounts, id);
        for (const char* kind : TOKEN_KINDS) {
            if (!is_placeholder(record, kind))
                continue;
            const auto name = AccountManager::get_token_full_name(id, kind);
            std::optional<std::string> token;
            try {
                token = read(id, kind);
            } catch (const CredentialStoreError& error) {
                App::logger.error("Unable to move the tokens of account {} to the file. Error: {}", id, error.what());
                StoreFailureWatch::note(error.what());
                report_unmoved(StoreFailureWatch::someone_tells_player());
                return std::nullopt;
            }
            if (token) {
                record[kind] = *token;
                copied.push_back(name);
            } else {
                missing.push_back(fmt::format("Token type {} for account {} is not found in keyring", kind, id));
            }
        }
    }
    if (!missing.empty()) {
        manager_.report_error(join(missing, "\n"), MIGRATION_FAILED);
        return std::nullopt;
    }
    return Migration{.changed = !copied.empty(), .spent_entries = copied};
}

void TokenStore::remove_entries(const std::vector<std::string>& names)
{
    bool all_gone = true;
    for (const auto& name : names) {
        try {
            store_->remove(name);
        } catch (const CredentialStoreError& error) {
            App::logger.error("Unable to delete the keyring entry \"{}\". Error: {}", name, error.what());
            all_gone = false;
        }
    }
    if (!all_gone) {
        const App& app = manager_.app();
        Q_EMIT app.widget_manager().signal.show_warning_message(
            app.tr_text("Your tokens are now in the account file, but some could not be removed from the system "
                        "keyring. You can remove them there yourself."));
    }
}

/// The player is told of an outage once, and a watch that tells them is one that has done so already.
void TokenStore::report_unmoved(bool told_elsewhere)
{
    if (!told_elsewhere)
        manager_.report_error(to_std(outage_message(manager_.app(), Outage::Unmoved)), MIGRATION_FAILED);
}

/// The record may belong to an account that is being created, and so is not in the document yet.
void TokenStore::show_failure(const std::string& account_id, const Json& record)
{
    if (StoreFailureWatch::someone_tells_player())
        return;
    const Json alone{{"accounts", {{account_id, record}}}};
    const auto name = display_name_of(account_document::convert_account_data_to_object(alone, account_id));
    Q_EMIT manager_.app().widget_manager().signal.show_error_message(
        outage_message(manager_.app(), Outage::Unsaved, name));
}

} // namespace brackwood
