#pragma once

#include "core_lib/qt/async.hpp"
#include "manager/accounts/records.hpp"

namespace brackwood {

class AccountManager;
class AccountStore;
struct SignInObserver;

/// Runs one device-code sign-in at a time, and stores its result.
class SignIn {
public:
    SignIn(AccountManager& manager, AccountStore& store);
    ~SignIn();

    bool start();
    void cancel();
    /// Stops the worker and drops whatever it still has to report.
    void forget();

    std::optional<std::string> commit(const LoginResult& login);

private:
    struct Run {
        GuiChannel channel;
        Worker worker;
        bool approved = false;
    };

    SignInObserver observer_on(const GuiChannel& channel);
    void finish();
    std::optional<std::string> create_or_update(const CreateAccountRequest& request);

    AccountManager& manager_;
    AccountStore& store_;
    std::optional<Run> run_;
};

} // namespace brackwood
