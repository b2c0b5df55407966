#pragma once

#include "manager/accounts/records.hpp"
#include "manager/accounts/token_store.hpp"

#include <QTimer>

#include <deque>
#include <functional>
#include <map>

namespace brackwood {

class AccountManager;
class AccountStore;

/// Renews the tokens of Microsoft accounts, strictly one account at a time: in the background, and for a launch that
/// would otherwise hand the game a token that has expired.
class TokenRefresher {
public:
    /// Why a refresh ended without new tokens, or nothing when they were stored.
    using Outcome = std::optional<std::string>;
    using OnSettled = std::function<void(const Outcome& failure)>;

    /// How close to its expiry a token is too old to start a game with, since a game checks it only once started.
    static constexpr std::chrono::minutes LAUNCH_MARGIN{1};
    /// How often renewed tokens that the credential store refused are offered to it again, while there are any, and
    /// how often it is asked whether it answers while a move of tokens waits for it.
    static constexpr std::chrono::seconds HELD_RETRY_INTERVAL{3};

    TokenRefresher(AccountManager& manager, TokenStore& tokens, AccountStore& store);

    /// Checks on the next turn of the event loop, and from then on at every interval.
    void start_checking();
    void stop_checking() { timer_.stop(); }
    void set_interval(std::chrono::seconds interval) { timer_.setInterval(interval); }

    // Each answers how many accounts were not queued or being refreshed already.
    int queue_expiring();
    int queue_all();
    int queue_one(const std::string& account_id);

    /// Calls `settled` once the account's access token is good for the launch margin: at once when it already is, or
    /// when its refresh ends, joining one that is queued or under way rather than starting a second.
    void renew_for_launch(const std::string& account_id, OnSettled settled);

    /// Offers the held tokens to the store once more, as the launcher quits, and waits for at most `patience`.
    void store_held_now(std::chrono::milliseconds patience);
    /// Loads the file again once the store answers, for the move of its tokens that waits for it.
    void await_store_for_move();

private:
    void check();
    std::optional<AccountDetail> refreshable(const std::string& account_id);
    int queue_where(const std::function<bool(const AccountDetail&)>& is_due);

    void start_next();
    void begin_turn(const AccountDetail& account);
    void renew(const std::string& account_id, const std::string& client_id, const std::string& refresh_token);
    void store(const std::string& account_id, const UpdateAccountRequest& renewed);
    void hold(const std::string& account_id, const UpdateAccountRequest& renewed);
    void retry_store();
    /// Brings the document up to date with the renewals whose tokens are now in the store.
    void finish_held(const TokenStore::HeldStorage& storage);
    void move_waiting_tokens();
    void stop_retrying_when_done();
    void fail(const std::string& account_id, const std::string& message);
    void end_turn();
    void settle(const std::string& account_id, const Outcome& outcome);

    AccountManager& manager_;
    TokenStore& tokens_;
    AccountStore& store_;
    QTimer timer_;
    QTimer retry_timer_;
    bool retrying_ = false;
    std::map<std::string, UpdateAccountRequest> held_renewals_; ///< What came with the held tokens.
    std::deque<std::string> queue_;
    std::optional<std::string> running_;
    Outcome outcome_; ///< Of the running turn.
    std::multimap<std::string, OnSettled> waiting_;
    bool queue_active_ = false; ///< Something was queued, and `token_refresh_queue_finished` is still owed.
};

} // namespace brackwood
