#include "manager/accounts/login_status_checker.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/constant.hpp"
#include "core_lib/game/authentication.hpp"
#include "core_lib/qt/async.hpp"
#include "manager/accounts/account_manager.hpp"

namespace brackwood {

void LoginStatusChecker::check(const std::string& account_id)
{
    if (running_.contains(account_id))
        return;
    const auto account = manager_.get_account(account_id);
    if (!account)
        return report_failure(account_id, "Account does not exist.");
    const auto token = manager_.get_actual_token(ACCESS_TOKEN_KEYWORD, account->access_token, account_id);
    if (!token) {
        return report_failure(
            account_id,
            fmt::format("Unable to get access token for account with ID {}. Token is invalid.", account_id));
    }

    running_.insert(account_id);
    Q_EMIT manager_.login_status_check_started(to_qt(account_id));
    run_async(
        &manager_, "login-status", [token] { return is_access_token_valid(*token); },
        [this, account_id](bool valid) {
            running_.erase(account_id);
            Q_EMIT manager_.login_status_checked(to_qt(account_id), {.success = true, .access_token_is_valid = valid});
        },
        [this, account_id](const std::exception_ptr& error) {
            running_.erase(account_id);
            report_failure(account_id, user_message_of(error));
        });
}

void LoginStatusChecker::report_failure(const std::string& account_id, const std::string& error)
{
    Q_EMIT manager_.login_status_checked(to_qt(account_id), {.error = error});
}

} // namespace brackwood
