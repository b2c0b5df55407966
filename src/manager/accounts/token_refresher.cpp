#include "manager/accounts/token_refresher.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/common/timestamp.hpp"
#include "core_lib/qt/async.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/accounts/account_store.hpp"
#include "manager/accounts/credential_chain.hpp"
#include "manager/accounts/store_outage.hpp"
#include "manager/accounts/token_lookup.hpp"
#include "manager/accounts/token_store.hpp"
#include "manager/app.hpp"
#include "manager/settings/models.hpp"
#include "manager/widget/widget_manager.hpp"

#include <QScopeGuard>

#include <future>

namespace brackwood {

namespace {

/// What one retry found out about the store.
struct StoreRetry {
    TokenStore::HeldStorage held;
    bool answers_for_move = false;
};

} // namespace

TokenRefresher::TokenRefresher(AccountManager& manager, TokenStore& tokens, AccountStore& store)
    : manager_(manager), tokens_(tokens), store_(store)
{
    set_interval(std::chrono::seconds(manager.settings_token_refresh_interval()));
    QObject::connect(&timer_, &QTimer::timeout, &manager, [this] { guarded([this] { check(); }); });
    retry_timer_.setInterval(HELD_RETRY_INTERVAL);
    QObject::connect(&retry_timer_, &QTimer::timeout, &manager, [this] { guarded([this] { retry_store(); }); });
}

void TokenRefresher::start_checking()
{
    if (!timer_.isActive())
        timer_.start();
    GuiChannel(&manager_).post([this] { check(); });
}

/// Held tokens are gone when the launcher closes, so each check tries again to store them.
int TokenRefresher::queue_expiring()
{
    const auto deadline = utc_now() + AccountManager::TOKEN_REFRESH_MARGIN;
    return queue_where([&](const AccountDetail& account) {
        const auto expiry = parse_timestamp(account.access_token_expires_at);
        return !expiry || *expiry <= deadline || tokens_.holds(account.id);
    });
}

int TokenRefresher::queue_all()
{
    return queue_where([](const AccountDetail&) { return true; });
}

int TokenRefresher::queue_one(const std::string& account_id)
{
    return queue_where([&](const AccountDetail& account) { return account.id == account_id; });
}

/// Only Microsoft accounts are refreshed, so the expiry of any other kind is left for its owner to judge. An expiry
/// that cannot be read is not known to have passed, and the background check takes care of it.
void TokenRefresher::renew_for_launch(const std::string& account_id, OnSettled settled)
{
    const bool running = running_ == account_id;
    const auto queued = std::ranges::find(queue_, account_id);
    if (!running && queued == queue_.end()) {
        const auto account = refreshable(account_id);
        const auto expiry = account ? parse_timestamp(account->access_token_expires_at) : std::nullopt;
        if (!expiry || *expiry > utc_now() + LAUNCH_MARGIN)
            return settled(std::nullopt);
    }
    waiting_.emplace(account_id, std::move(settled));
    if (running)
        return;
    // The player is waiting for this one, and the background's accounts are not.
    if (queued != queue_.end())
        queue_.erase(queued);
    queue_.push_front(account_id);
    queue_active_ = true;
    start_next();
}

/// The timer keeps running while the setting is off, so that turning it on needs no further step.
void TokenRefresher::check()
{
    if (manager_.account_settings().enable_token_updater)
        manager_.refresh_expiring_tokens();
}

std::optional<AccountDetail> TokenRefresher::refreshable(const std::string& account_id)
{
    const auto account = manager_.contains(account_id) ? manager_.get_account(account_id) : std::nullopt;
    return account && account->account_type == MICROSOFT_ACCOUNT_TYPE ? account : std::nullopt;
}

int TokenRefresher::queue_where(const std::function<bool(const AccountDetail&)>& is_due)
{
    int queued = 0;
    for (const auto& summary : manager_.list_accounts()) {
        if (summary.id == running_ || is_one_of(summary.id, queue_))
            continue;
        if (const auto account = refreshable(summary.id); account && is_due(*account)) {
            queue_.push_back(summary.id);
            ++queued;
        }
    }
    if (queued > 0) {
        queue_active_ = true;
        start_next();
    }
    return queued;
}

void TokenRefresher::start_next()
{
    while (!running_ && !queue_.empty()) {
        const auto id = queue_.front();
        queue_.pop_front();
        if (const auto account = refreshable(id))
            begin_turn(*account);
        else
            settle(id, std::nullopt);
    }
    if (!running_ && std::exchange(queue_active_, false))
        Q_EMIT manager_.token_refresh_queue_finished();
}

void TokenRefresher::begin_turn(const AccountDetail& account)
{
    const auto client_id = manager_.get_client_id();
    running_ = account.id;
    const auto on_found = [this, id = account.id, name = account.display_name, client_id](const FoundToken& found) {
        if (!manager_.contains(id))
            return end_turn();
        if (found.token && !found.token->empty())
            return renew(id, client_id, *found.token);
        fail(id, found.store_failed ? to_std(outage_message(manager_.app(), Outage::Unread, name))
                                    : "Refresh token is missing");
        end_turn();
    };
    look_up_token(manager_, account, REFRESH_TOKEN_KEYWORD, on_found);
}

void TokenRefresher::renew(const std::string& account_id, const std::string& client_id,
                           const std::string& refresh_token)
{
    Q_EMIT manager_.token_refresh_started(to_qt(account_id));
    run_async(
        &manager_, "token-refresh", [client_id, refresh_token] { return renew_credentials(client_id, refresh_token); },
        [this, account_id](const UpdateAccountRequest& renewed) {
            const auto go_on = qScopeGuard([this] { end_turn(); });
            store(account_id, renewed);
        },
        [this, account_id](const std::exception_ptr& error) {
            fail(account_id, user_message_of(error));
            end_turn();
        });
}

void TokenRefresher::store(const std::string& account_id, const UpdateAccountRequest& renewed)
{
    if (!manager_.contains(account_id))
        return; // It was deleted meanwhile, and must not come back.
    const StoreFailureWatch watch(/*tells_player=*/true);
    const bool updated = manager_.update_account(account_id, renewed);
    if (!updated && watch.failure())
        return hold(account_id, renewed);
    if (!updated || !manager_.save())
        return fail(account_id, "Unable to persist refreshed credentials");
    held_renewals_.erase(account_id);
    App::logger.info("Refreshed token for account {}", account_id);
    Q_EMIT manager_.token_refreshed(to_qt(account_id));
}

/// The service may already refuse the refresh token that the store still holds, so the renewed tokens are all that
/// keeps the account signed in. They serve launches and the next refresh, which stores them once the store is back.
/// The account's expiry stays as it was, so that refresh is not long in coming. A launch goes ahead with them.
void TokenRefresher::hold(const std::string& account_id, const UpdateAccountRequest& renewed)
{
    const bool newly = !tokens_.holds(account_id);
    tokens_.hold(account_id, renewed.access_token.value_or(""), renewed.refresh_token.value_or(""));
    held_renewals_[account_id] = renewed;
    if (!retry_timer_.isActive())
        retry_timer_.start();
    const auto account = manager_.get_account(account_id);
    const QString message = outage_message(manager_.app(), Outage::Held, account ? account->display_name : account_id);
    App::logger.warning("Holding the refreshed tokens of account {} in memory: the credential store refused them",
                        account_id);
    Q_EMIT manager_.token_refresh_failed(to_qt(account_id), message);
    if (newly)
        Q_EMIT manager_.app().widget_manager().signal.show_warning_message(message);
}

void TokenRefresher::await_store_for_move()
{
    if (!retry_timer_.isActive())
        retry_timer_.start();
}

/// On a worker, as a store that is down may take its time to say so, and one attempt at a time. The move itself runs
/// on the GUI thread, as every load does, and only once the store has answered.
void TokenRefresher::retry_store()
{
    if (std::exchange(retrying_, true))
        return;
    run_async(
        &manager_, "store-retry",
        [&tokens = tokens_, move_waits = store_.waiting_move().has_value()] {
            StoreRetry retry{.held = tokens.store_held()};
            retry.answers_for_move = move_waits && tokens.answers_unasked();
            return retry;
        },
        [this](const StoreRetry& retry) {
            retrying_ = false;
            finish_held(retry.held);
            if (retry.answers_for_move)
                move_waiting_tokens();
            stop_retrying_when_done();
        },
        [this](const std::exception_ptr&) { retrying_ = false; });
}

/// Quietly: the player has been told of the outage once, when the move first failed. Unsaved edits wait for the
/// player, whom only a load that they asked for questions about them.
void TokenRefresher::move_waiting_tokens()
{
    const auto target = store_.waiting_move();
    if (!target || manager_.is_modified())
        return;
    const StoreFailureWatch watch(/*tells_player=*/true);
    if (manager_.load(*target).first)
        App::logger.info("Moved the tokens that waited for the credential store.");
}

void TokenRefresher::stop_retrying_when_done()
{
    if (!tokens_.holds_any() && !store_.waiting_move())
        retry_timer_.stop();
}

void TokenRefresher::store_held_now(std::chrono::milliseconds patience)
{
    if (!tokens_.holds_any())
        return;
    auto attempt = std::make_shared<std::packaged_task<TokenStore::HeldStorage()>>(
        [&tokens = tokens_] { return tokens.store_held(); });
    auto storage = attempt->get_future();
    start_worker("held-tokens", [attempt] { (*attempt)(); });
    if (storage.wait_for(patience) != std::future_status::ready) {
        App::logger.warning("The credential store did not take the held tokens before the launcher quit.");
        return;
    }
    try {
        finish_held(storage.get());
    } catch (const std::exception& error) {
        App::logger.warning("Unable to store the held tokens before quitting: {}", error.what());
    }
}

/// The tokens are in the store already, so the update touches only the document, and never the store from here.
void TokenRefresher::finish_held(const TokenStore::HeldStorage& storage)
{
    for (const auto& account_id : storage.stored) {
        auto renewal = held_renewals_.extract(account_id);
        if (!renewal || !manager_.contains(account_id))
            continue;
        auto& changes = renewal.mapped();
        changes.access_token.reset();
        changes.refresh_token.reset();
        if (manager_.update_account(account_id, changes) && manager_.save()) {
            App::logger.info("Stored the held tokens of account {}", account_id);
            Q_EMIT manager_.token_refreshed(to_qt(account_id));
        }
    }
    if (!storage.still_held)
        held_renewals_.clear();
}

void TokenRefresher::fail(const std::string& account_id, const std::string& message)
{
    outcome_ = message;
    App::logger.warning("Unable to refresh token for account {}: {}", account_id, message);
    Q_EMIT manager_.token_refresh_failed(to_qt(account_id), to_qt(message));
}

void TokenRefresher::end_turn()
{
    if (const auto id = std::exchange(running_, std::nullopt))
        settle(*id, std::exchange(outcome_, std::nullopt));
    GuiChannel(&manager_).post([this] { start_next(); });
}

void TokenRefresher::settle(const std::string& account_id, const Outcome& outcome)
{
    std::vector<OnSettled> settled;
    for (auto [waiter, end] = waiting_.equal_range(account_id); waiter != end; waiter = waiting_.erase(waiter))
        settled.push_back(std::move(waiter->second));
    for (const auto& answer : settled)
        answer(outcome);
}

} // namespace brackwood
