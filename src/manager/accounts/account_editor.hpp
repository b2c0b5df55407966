#pragma once

#include "manager/accounts/records.hpp"
#include "manager/validation.hpp"

namespace brackwood {

class AccountManager;
class AccountStore;
class TokenStore;

/// The edits of the accounts document. Each prepares a copy, then writes the tokens, and only then replaces the
/// document and announces it: one that fails changes nothing.
class AccountEditor {
public:
    AccountEditor(AccountManager& manager, AccountStore& store, TokenStore& tokens);

    bool set_current(const std::optional<std::string>& account_id);
    std::optional<std::string> create(const CreateAccountRequest& request);
    bool update(const std::string& account_id, const UpdateAccountRequest& changes);
    bool remove(const std::string& account_id, bool keep_tokens);
    bool remove_all();

private:
    bool accepts(const ValidationResult& result);
    bool put_tokens_away(Json& document, const std::string& account_id);
    void delete_tokens(const std::string& account_id, const Json& record);

    AccountManager& manager_;
    AccountStore& store_;
    TokenStore& tokens_;
};

} // namespace brackwood
