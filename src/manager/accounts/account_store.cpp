#include "manager/accounts/account_store.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/game/account.hpp"
#include "core_lib/qt/hack.hpp"
#include "manager/accounts/store_outage.hpp"
#include "manager/accounts/token_store.hpp"
#include "manager/app.hpp"
#include "manager/widget/widget_manager.hpp"

#include <QScopeGuard>

namespace brackwood {

namespace {

constexpr std::chrono::seconds QUESTION_TIMEOUT{60};

/// The backup, and what a crash in the middle of a save leaves behind.
constexpr std::array COPY_SUFFIXES{".bak", ".tmp", ".bak.tmp"};

bool loses_an_account(const Json& before, const Json& after)
{
    for (const auto& entry : account_document::list_accounts(before).items()) {
        if (!account_document::is_account_exists(after, entry.key()))
            return true;
    }
    return false;
}

/// A copy that is cut short cannot be judged, so it counts as holding them.
bool may_hold_plaintext_tokens(const fs::path& copy)
{
    try {
        return contains_plaintext_tokens(read_json_file(copy));
    } catch (const std::exception&) {
        return true;
    }
}

/// Runs a step that answers whether it worked, and reports what it throws after `prefix`.
bool reporting(AccountManager& manager, const std::string& prefix, const char* code, const std::function<bool()>& step)
{
    try {
        return step();
    } catch (const std::exception&) {
        this_worker::throw_if_stopped();
        manager.report_error(prefix + user_message_of(std::current_exception()), code);
        return false;
    }
}

} // namespace

AccountStore::AccountStore(AccountManager& manager, TokenStore& tokens)
    : manager_(manager), tokens_(tokens), backup_warning_(manager.app()),
      gui_(&manager), state_{.document = std::make_shared<const Json>(Json::object()),
                             .path = manager.default_account_path()}
{}

void AccountStore::commit(Json document)
{
    State next = state();
    next.account_removed |= loses_an_account(*next.document, document);
    next.document = std::make_shared<const Json>(std::move(document));
    next.modified = true;
    set_state(std::move(next));
}

bool AccountStore::ensure_loaded()
{
    if (manager_.is_loaded())
        return true;
    if (is_main_thread())
        return manager_.load().first;

    const auto loaded = std::make_shared<SignalTransferItem<bool>>();
    gui_.post([this, loaded] {
        const auto unless_answered = qScopeGuard([&] { loaded->answer(false); });
        loaded->answer(ensure_loaded());
    });
    loaded->wait(std::nullopt);
    return loaded->result().value();
}

bool AccountStore::load(const fs::path& target)
{
    {
        // Whatever this load finds takes the place of a move that waited.
        const std::scoped_lock lock(mutex_);
        waiting_move_.reset();
    }
    return reporting(manager_, "Unable to load account file: ", "load_failed", [&] {
        if (is_modified() && !settle_unsaved_changes())
            return false;
        if (!path_exists(target) && !manager_.create_accounts(target))
            return false;

        Json document = account_document::read_account_file(target);
        if (!migrate_tokens(document, target))
            return false;
        set_state({.document = std::make_shared<const Json>(std::move(document)), .path = target});
        drop_exposed_copies(target, false);
        return true;
    });
}

bool AccountStore::save(const fs::path& target, bool create_backup)
{
    const State saved = state();
    if (manager_.keeps_tokens_in_store() && contains_plaintext_tokens(*saved.document)) {
        manager_.report_error("Refusing to save account data containing plaintext tokens.", "plaintext_credentials");
        return false;
    }
    if (!account_document::is_accounts_valid(*saved.document)) {
        manager_.report_error("Current account store is invalid.", "invalid_store");
        return false;
    }
    return reporting(manager_, "Unable to save account file: ", "save_failed", [&] {
        account_document::create_or_save_account_file(
            *saved.document, target, {.create_backup = create_backup, .backup_skipped = std::ref(backup_warning_)});
        set_state({.document = saved.document, .path = target});
        drop_exposed_copies(target, saved.account_removed);
        return true;
    });
}

bool AccountStore::create(const fs::path& target)
{
    return reporting(manager_, "Unable to create account file: ", "create_failed", [&] {
        account_document::create_or_save_account_file(account_document::get_account_sample(), target,
                                                      {.create_backup = false});
        return true;
    });
}

std::optional<fs::path> AccountStore::waiting_move() const
{
    const auto waiting = [this] {
        const std::scoped_lock lock(mutex_);
        return waiting_move_;
    }();
    if (!waiting || !manager_.token_setting_in_force() || manager_.settings_use_system_keyring() != waiting->to_store)
        return std::nullopt;
    return waiting->target;
}

AccountStore::State AccountStore::state() const
{
    const std::scoped_lock lock(mutex_);
    return state_;
}

void AccountStore::set_state(State state)
{
    const std::scoped_lock lock(mutex_);
    state_ = std::move(state);
}

bool AccountStore::settle_unsaved_changes()
{
    const auto question = std::make_shared<AskForRequest>(
        "AccountManager",
        "Would you like to save the existing accounts before reload? (If not, unsaved data will be overwritten)");
    const auto keep = manager_.app().widget_manager().ask(question, QUESTION_TIMEOUT);
    if (!keep) {
        manager_.report_error("Timed out while waiting for confirmation.", "confirmation_timeout");
        return false;
    }
    return !*keep || manager_.save();
}

/// At every moment each token is in the file, in the credential store, or in both.
bool AccountStore::migrate_tokens(Json& document, const fs::path& target)
{
    if (!manager_.token_setting_in_force())
        return true;
    const bool to_store = manager_.settings_use_system_keyring();
    const StoreFailureWatch watch;
    const auto migration = to_store ? tokens_.migrate_to_store(document) : tokens_.migrate_to_document(document);
    if (!migration && watch.failure()) {
        // Not a refusal, such as an entry that is missing: the move can wait for the store to answer again.
        const std::scoped_lock lock(mutex_);
        waiting_move_ = WaitingMove{.target = target, .to_store = to_store};
    }
    if (migration && migration->changed) {
        account_document::create_or_save_account_file(document, target, {.backup_skipped = std::ref(backup_warning_)});
        tokens_.remove_entries(migration->spent_entries);
    }
    return migration.has_value();
}

/// Copies of the file must not keep the tokens of a deleted account, or any that belong in the credential store.
/// The file itself is in order by now, so a copy that will not go is worth a warning and no more. Only a plain file is
/// the launcher's copy: a folder, or a link and what it leads to, is the player's, and no save writes through it.
void AccountStore::drop_exposed_copies(const fs::path& target, bool account_removed)
{
    const bool uses_keyring = manager_.token_setting_in_force() && manager_.settings_use_system_keyring();
    for (const char* suffix : COPY_SUFFIXES) {
        const auto copy = with_suffix(target, suffix);
        if (!is_plain_file(copy) || !(account_removed || (uses_keyring && may_hold_plaintext_tokens(copy))))
            continue;
        std::error_code failure;
        fs::remove(copy, failure);
        if (failure) {
            const App& app = manager_.app();
            App::logger.warning("Unable to delete {}: {}", copy, failure.message());
            Q_EMIT app.widget_manager().signal.show_warning_message(
                app.tr_text("{path} may still hold account tokens and could not be deleted. Please delete it yourself.",
                            {{"path", to_qt(copy)}}));
        }
    }
}

} // namespace brackwood
