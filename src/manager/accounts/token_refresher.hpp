#pragma once

#include "manager/accounts/records.hpp"

#include <QTimer>

#include <deque>

namespace brackwood {

class AccountManager;

/// Renews the tokens of Microsoft accounts in the background, strictly one account at a time. A launch uses the stored
/// token as it is, so this is what keeps a player signed in.
class TokenRefresher {
public:
    explicit TokenRefresher(AccountManager& manager);

    /// Checks on the next turn of the event loop, and from then on at every interval.
    void start_checking();
    void stop_checking() { timer_.stop(); }
    void set_interval(std::chrono::seconds interval) { timer_.setInterval(interval); }

    // Each answers how many accounts were not queued or being refreshed already.
    int queue_expiring();
    int queue_all();
    int queue_one(const std::string& account_id);

private:
    void check();
    std::optional<AccountDetail> refreshable(const std::string& account_id);
    int queue_where(const std::function<bool(const AccountDetail&)>& is_due);

    void start_next();
    void begin_turn(const AccountDetail& account);
    void renew(const std::string& account_id, const std::string& client_id, const std::string& refresh_token);
    void store(const std::string& account_id, const UpdateAccountRequest& renewed);
    void fail(const std::string& account_id, const std::string& message);
    void end_turn();

    AccountManager& manager_;
    QTimer timer_;
    std::deque<std::string> queue_;
    std::optional<std::string> running_;
    bool queue_active_ = false; ///< Something was queued, and `token_refresh_queue_finished` is still owed.
};

} // namespace brackwood
