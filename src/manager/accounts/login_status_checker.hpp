#pragma once

#include <set>
#include <string>

namespace brackwood {

class AccountManager;

/// Asks the Minecraft services whether they still accept an account's token: one check for each account at a time.
class LoginStatusChecker {
public:
    explicit LoginStatusChecker(AccountManager& manager) : manager_(manager) {}

    void check(const std::string& account_id);

private:
    void report_failure(const std::string& account_id, const std::string& error);

    AccountManager& manager_;
    std::set<std::string> running_;
};

} // namespace brackwood
