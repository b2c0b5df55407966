#include "manager/accounts/sign_in.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/game/account.hpp"
#include "core_lib/game/authentication.hpp"
#include "manager/accounts/account_store.hpp"
#include "manager/accounts/credential_chain.hpp"
#include "manager/accounts/store_outage.hpp"
#include "manager/app.hpp"
#include "manager/widget/widget_manager.hpp"

namespace brackwood {

namespace {

/// The credential store took no token, most often because the player dismissed its prompt to unlock it. The commit
/// would only bring up that prompt again, behind the report, so the sign-in ends here.
class TokensRefused : public std::runtime_error {
public:
    explicit TokensRefused(std::string account)
        : std::runtime_error("The credential store did not take the tokens."), account(std::move(account))
    {}

    std::string account; ///< The name that the player knows it by.
};

std::string failure_text(const App& app, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TokensRefused& refused) {
        return to_std(outage_message(app, Outage::Unsaved, refused.account));
    } catch (...) {
    }
    if (is_error<LauncherException>(error) || is_error<LoginTimeout>(error))
        return user_message_of(error);
    return "Unexpected authentication error: " + message_of(error);
}

CreateAccountRequest request_for(const LoginResult& login)
{
    const auto expiry = [now = utc_now()](const std::string& given, std::chrono::hours lifetime) {
        return given.empty() ? expiry_text(now + lifetime) : given;
    };
    return {.account_id = login.id,
            .username = login.username.empty() ? login.name : login.username,
            .access_token = login.access_token,
            .refresh_token = login.refresh_token,
            .access_token_expires_at = expiry(login.access_token_expires_at, ACCESS_TOKEN_LIFETIME),
            .refresh_token_expires_at = expiry(login.refresh_token_expires_at, REFRESH_TOKEN_LIFETIME),
            .minecraft_uuid = login.id,
            .minecraft_name = login.name,
            .xuid = login.xuid};
}

/// The avatar and the user properties stay as they are stored.
UpdateAccountRequest changes_for(const CreateAccountRequest& request)
{
    UpdateAccountRequest changes;
    for_each_field(ACCOUNT_FIELDS, [&](const auto& field) {
        if (field.update)
            changes.*field.update = request.*field.create;
    });
    changes.avatar.reset();
    changes.user_properties.reset();
    return changes;
}

/// The commit stores the tokens on the window's thread, which waits for no prompt to unlock the store. So the worker
/// stores them first, and a prompt that this brings up waits for the player here; the commit then finds the store open,
/// and writes the same tokens again. A store that cannot take them ends the sign-in with `TokensRefused`; any other
/// refusal is for the commit to report.
void store_ahead_of_commit(AccountManager& manager, const LoginResult& login)
{
    if (!manager.keeps_tokens_in_store())
        return;
    const StoreFailureWatch quietly;
    for (const auto& [kind, token] : {std::pair{ACCESS_TOKEN_KEYWORD, &login.access_token},
                                      std::pair{REFRESH_TOKEN_KEYWORD, &login.refresh_token}}) {
        if (token->empty())
            return;
        if (!manager.save_token(login.id, kind, *token)) {
            if (quietly.failure())
                throw TokensRefused(login.name.empty() ? login.username : login.name);
            return;
        }
    }
}

} // namespace

SignIn::SignIn(AccountManager& manager, AccountStore& store) : manager_(manager), store_(store) {}

SignIn::~SignIn()
{
    forget();
}

bool SignIn::start()
{
    const auto client_id = manager_.get_client_id();
    if (manager_.settings_custom_client_id())
        App::logger.debug("Using custom client ID: {}", client_id);
    if (run_)
        return false;

    const GuiChannel channel(&manager_);
    const auto work = [&manager = manager_, client_id, observer = observer_on(channel)] {
        auto login = sign_in_with_device_code(client_id, observer);
        store_ahead_of_commit(manager, login);
        return login;
    };
    const auto succeeded = [this](const LoginResult& login) {
        Q_EMIT manager_.login_signal.login_succeeded(login);
        Q_EMIT manager_.login_signal.progress_changed(100, "Finished!", true);
        finish();
    };
    const auto failed = [this](const std::exception_ptr& error) {
        Q_EMIT manager_.login_signal.login_failed(to_qt(failure_text(manager_.app(), error)));
        finish();
    };
    run_ = Run{channel, run_async(channel, "sign-in", work, succeeded, failed)};
    return true;
}

void SignIn::cancel()
{
    if (run_ && !run_->approved)
        finish();
}

void SignIn::forget()
{
    if (const auto run = std::exchange(run_, std::nullopt)) {
        run->channel.close();
        run->worker.request_stop();
    }
}

std::optional<std::string> SignIn::commit(const LoginResult& login)
{
    auto id = create_or_update(request_for(login));
    if (!id)
        return std::nullopt;

    auto& messages = manager_.app().widget_manager().signal;
    if (!manager_.set_current_account(id))
        Q_EMIT messages.show_warning_message("Set login account as active account failed.");
    if (!manager_.save())
        Q_EMIT messages.show_warning_message(
            "Unable to save account changes to account data. New account may did not save.");
    return id;
}

SignInObserver SignIn::observer_on(const GuiChannel& channel)
{
    const auto progress = [this, channel](int percent, const char* step, bool busy) {
        channel.post(
            [this, percent, step, busy] { Q_EMIT manager_.login_signal.progress_changed(percent, step, busy); });
    };
    const auto device_code_ready = [this, channel](const Json& device) {
        channel.post([this, device] { Q_EMIT manager_.login_signal.device_code_ready(device); });
    };
    const auto approved = [this, channel] { channel.post([this] { run_->approved = true; }); };
    return {progress, device_code_ready, approved};
}

void SignIn::finish()
{
    if (!run_)
        return;
    manager_.login_cleanup();
    Q_EMIT manager_.login_signal.finished();
}

/// A credential store that cannot be reached has been reported by the edit, which has kept the account as it was.
std::optional<std::string> SignIn::create_or_update(const CreateAccountRequest& request)
{
    auto& messages = manager_.app().widget_manager().signal;
    const StoreFailureWatch watch;
    // Without the document, a stored account would be taken for a new one.
    const bool loaded = store_.ensure_loaded();
    if (loaded && manager_.contains(request.account_id)) {
        if (manager_.update_account(request.account_id, changes_for(request)))
            return request.account_id;
        if (!watch.failure())
            Q_EMIT messages.show_error_message("Unable to update the existing account after login.");
        return std::nullopt;
    }
    auto id = loaded ? manager_.create_account(request) : std::nullopt;
    if (!id && !watch.failure())
        Q_EMIT messages.show_error_message("Unable to finish login because account creation failed.");
    return id;
}

} // namespace brackwood
