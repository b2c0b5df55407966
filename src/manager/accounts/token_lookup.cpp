#include "manager/accounts/token_lookup.hpp"

#include "core_lib/constant.hpp"
#include "core_lib/qt/async.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/accounts/store_outage.hpp"

namespace brackwood {

void look_up_token(AccountManager& manager, const AccountDetail& account, std::string_view kind,
                   const std::function<void(const FoundToken& found)>& on_found)
{
    const auto stored = kind == ACCESS_TOKEN_KEYWORD ? account.access_token : account.refresh_token;
    const auto look_up = [&manager, id = account.id, kind = std::string(kind), stored] {
        // The operation may be a plugin's and throw, and whoever asked still waits for an answer.
        FoundToken found;
        const StoreFailureWatch watch;
        guarded([&] { found.token = manager.get_actual_token(kind, stored, id); });
        found.store_failed = watch.failure().has_value();
        this_worker::throw_if_stopped();
        return found;
    };
    if (stored == SYSTEM_KEYRING_KEYWORD)
        run_async(&manager, "token-lookup", look_up, on_found);
    else
        on_found(look_up());
}

} // namespace brackwood
