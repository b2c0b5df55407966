/*
 * Drives a real AccountManager against an in-memory credential store and a test application, so
 * account tests can check what reaches the store, the account file and the manager's signals.
 * Signals become short strings in events, in order of arrival, so a test compares a whole sequence
 * at once. A test connects the signals it cares about, loads accounts through start_with, which
 * empties events again, and then acts. Workers may call the store from their own threads, so its
 * calls take a lock.
 */
#pragma once

#include "core_lib/common/qstring.hpp"
#include "core_lib/common/worker.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/accounts/credential_store.hpp"
#include "support/expect.hpp"
#include "support/fake_sign_in.hpp"
#include "support/test_app.hpp"

#include <mutex>

namespace brackwood {

/// A credential store that fails on demand, which the real one cannot be made to do one call at a time.
class FlakyStore : public CredentialStore {
public:
    std::optional<std::string> read(const std::string& name) override
    {
        // The hook runs before the lock is taken, so a hook that blocks one thread does not keep
        // other threads out of the store.
        if (before_read)
            before_read();
        const std::scoped_lock lock(mutex_);
        // A failing read throws, whereas a missing entry gives nullopt, so callers can tell an
        // outage from an absent secret.
        check("read " + name);
        return entries.contains(name) ? std::optional(entries.at(name)) : std::nullopt;
    }

    void write(const std::string& name, const std::string& secret) override
    {
        if (before_write)
            before_write();
        const std::scoped_lock lock(mutex_);
        check("write " + name);
        entries[name] = secret;
    }

    bool remove(const std::string& name) override
    {
        const std::scoped_lock lock(mutex_);
        check("remove " + name);
        return entries.erase(name) > 0;
    }

    // Tests touch this without the mutex, so do it while no worker is inside the store.
    std::map<std::string, std::string> entries;
    /// Calls that begin with this fail: "write Account a Token (refreshToken)", or just "remove".
    std::optional<std::string> failing;
    std::function<void()> before_read;
    std::function<void()> before_write;

private:
    void check(const std::string& call) const
    {
        if (failing && call.starts_with(*failing))
            throw CredentialStoreError("the store is locked");
    }

    std::mutex mutex_;
};

class AccountsFixture : public testing::Test {
protected:
    AccountsFixture()
    {
        QObject::connect(&accounts, &AccountManager::error_occurred,
                         [this](const QString& code) { error_codes.push_back(to_std(code)); });
    }

    // The destructor's body runs before the fixture's members are destroyed, so the workers stop
    // while the manager and the store still exist.
    ~AccountsFixture() override { stop_workers(); }

    template <typename Signal>
    void note(Signal signal, const char* name)
    {
        // The pointer is captured, not the text, so pass a string literal. The signal must carry
        // just the account's id.
        QObject::connect(&accounts, signal,
                         [this, name](const QString& id) { events.push_back(fmt::format("{} {}", name, id)); });
    }

    void note_edits()
    {
        note(&AccountManager::account_created, "created");
        note(&AccountManager::account_updated, "updated");
        note(&AccountManager::account_removed, "removed");
        QObject::connect(&accounts, &AccountManager::current_account_changed,
                         [this](const auto& id) { events.push_back(fmt::format("current {}", id.value_or("none"))); });
        QObject::connect(&accounts, &AccountManager::accounts_changed, [this] { events.emplace_back("changed"); });
    }

    void keep_tokens_in(const char* method)
    {
        app.configure<AccountSettings>([&](auto& settings) { settings.credentials_save_method = method; });
    }

    /// Loads a file with these accounts, of which the first is current.
    void start_with(const std::vector<Account>& stored)
    {
        write_accounts_file(app.work_dir(), stored);
        ASSERT_TRUE(accounts.load().first);
        // Drops whatever loading itself announced, so that expectations start from the test's own
        // actions.
        events.clear();
    }

    std::vector<std::string> files_holding(std::string_view text) const
    {
        auto files = files_under(app.work_dir());
        std::erase_if(files, [&](const auto& name) { return !contains_text(read_file(app.work_dir() / name), text); });
        return files;
    }

    const FakePlayer alex{.name = "Alex", .id = "a"};
    const FakePlayer blair{.name = "Blair", .id = "b"};
    const FakePlayer casey{.name = "Casey", .id = "c"};

    // The order matters: file and accounts are built from app, and accounts also from store, so
    // both must come first.
    TestApp app;
    const fs::path file = app.work_dir() / "accounts.json";
    const std::shared_ptr<FlakyStore> store = std::make_shared<FlakyStore>();
    AccountManager accounts{app, store};
    std::vector<std::string> events;
    std::vector<std::string> error_codes;
};

} // namespace brackwood
