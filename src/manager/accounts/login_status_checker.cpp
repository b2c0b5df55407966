#include "manager/accounts/login_status_checker.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/constant.hpp"
#include "core_lib/game/authentication.hpp"
#include "core_lib/qt/async.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/accounts/store_outage.hpp"
#include "manager/accounts/token_lookup.hpp"

namespace brackwood {

void LoginStatusChecker::check(const std::string& account_id)
{
    if (running_.contains(account_id))
        return;
    const auto account = manager_.get_account(account_id);
    if (!account)
        return finish(account_id, {.error = "Account does not exist."});

    running_.insert(account_id);
    look_up_token(
        manager_, *account, ACCESS_TOKEN_KEYWORD, [this, account_id, name = account->display_name](const auto& found) {
            if (found.token)
                return probe(account_id, *found.token);
            finish(account_id,
                   {.error = found.store_failed
                                 ? to_std(outage_message(manager_.app(), Outage::Unread, name))
                                 : fmt::format("Unable to get access token for account with ID {}. Token is invalid.",
                                               account_id)});
        });
}

void LoginStatusChecker::probe(const std::string& account_id, const std::string& token)
{
    Q_EMIT manager_.login_status_check_started(to_qt(account_id));
    run_async(
        &manager_, "login-status", [token] { return is_access_token_valid(token); },
        [this, account_id](bool valid) { finish(account_id, {.success = true, .access_token_is_valid = valid}); },
        [this, account_id](const std::exception_ptr& error) { finish(account_id, {.error = user_message_of(error)}); });
}

void LoginStatusChecker::finish(const std::string& account_id, const AccountLoginStatus& status)
{
    running_.erase(account_id);
    Q_EMIT manager_.login_status_checked(to_qt(account_id), status);
}

} // namespace brackwood
