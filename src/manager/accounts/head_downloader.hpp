#pragma once

#include <set>
#include <string>

namespace brackwood {

class AccountManager;
class AccountStore;

/// Downloads players' heads and saves them as their accounts' avatars: one download for each account at a time.
class HeadDownloader {
public:
    HeadDownloader(AccountManager& manager, AccountStore& store) : manager_(manager), store_(store) {}

    bool request(const std::string& account_id, const std::string& username, int size, bool force);

private:
    void store(const std::string& account_id, const std::string& image);
    void fail(const std::string& account_id, const std::string& message);

    AccountManager& manager_;
    AccountStore& store_;
    std::set<std::string> running_;
};

} // namespace brackwood
