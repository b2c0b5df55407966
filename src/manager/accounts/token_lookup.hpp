#pragma once

#include "manager/accounts/records.hpp"

#include <functional>

namespace brackwood {

class AccountManager;

struct FoundToken {
    std::optional<std::string> token;
    bool store_failed = false; ///< Then the token may well be in the credential store, which could not be reached.
};

/// Hands the account's token of this kind, or nothing, to `on_found` on the GUI thread: at once when the document holds
/// it, and later when the credential store does, which may first wait for the player to unlock it.
void look_up_token(AccountManager& manager, const AccountDetail& account, std::string_view kind,
                   const std::function<void(const FoundToken& found)>& on_found);

} // namespace brackwood
