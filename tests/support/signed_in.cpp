// Apart from the fake services, so that the tests of the core can use those without linking the managers.

#include "manager/accounts/account_manager.hpp"
#include "manager/app.hpp"
#include "manager/settings/settings_manager.hpp"
#include "support/fake_sign_in.hpp"
#include "support/keyring.hpp"

namespace brackwood {

// Stores a fake player in an application as though a login had just succeeded, then answers that
// player for the test to use.
FakePlayer sign_in(App& app, const FakePlayer& player)
{
    // Without a keyring the credentials go to a file, which has to be chosen before the account is
    // saved below.
    if (!Keyring::is_in_use())
        app.settings_manager().update<AccountSettings>([](auto& account) { account.credentials_save_method = "file"; });

    const Account account = player.account();
    const LoginResult login{.id = player.id,
                            .name = player.name,
                            .access_token = account.access_token,
                            .refresh_token = account.refresh_token,
                            .access_token_expires_at = account.access_token_expires_at,
                            .xuid = player.xuid};
    AccountManager& accounts = app.account_manager();
    // The order matters: the login creates the account, the update adds the avatar that a login
    // result does not carry here, and save comes last. The first step to fail skips the others and
    // throws.
    if (!accounts.login_succeeded(login) || !accounts.update_account(player.id, {.avatar = account.avatar}) ||
        !accounts.save())
        throw std::runtime_error("Unable to store the fake player's account.");
    return player;
}

} // namespace brackwood
