#pragma once

#include <set>
#include <string>

namespace brackwood {

class AccountManager;
struct AccountLoginStatus;

/// Asks the Minecraft services whether they still accept an account's token: one check for each account at a time.
class LoginStatusChecker {
public:
    explicit LoginStatusChecker(AccountManager& manager) : manager_(manager) {}

    void check(const std::string& account_id);

private:
    void probe(const std::string& account_id, const std::string& token);
    void finish(const std::string& account_id, const AccountLoginStatus& status);

    AccountManager& manager_;
    std::set<std::string> running_;
};

} // namespace brackwood
