#include "manager/accounts/token_lookup.hpp"

#include "core_lib/constant.hpp"
#include "core_lib/qt/async.hpp"
#include "manager/accounts/account_manager.hpp"

namespace brackwood {

void look_up_token(AccountManager& manager, const AccountDetail& account, std::string_view kind,
                   const std::function<void(const std::optional<std::string>& token)>& on_found)
{
    const auto stored = kind == ACCESS_TOKEN_KEYWORD ? account.access_token : account.refresh_token;
    const auto look_up = [&manager, id = account.id, kind = std::string(kind), stored] {
        // The operation may be a plugin's and throw, and whoever asked still waits for an answer.
        std::optional<std::string> token;
        guarded([&] { token = manager.get_actual_token(kind, stored, id); });
        this_worker::throw_if_stopped();
        return token;
    };
    if (stored == SYSTEM_KEYRING_KEYWORD)
        run_async(&manager, "token-lookup", look_up, on_found);
    else
        on_found(look_up());
}

} // namespace brackwood
