#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/constant.hpp"

#include <array>
#include <map>
#include <memory>
#include <mutex>

namespace brackwood {

class AccountManager;
class CredentialStore;

/// Each names both a member of a record and one of the account's entries in the credential store.
inline constexpr std::array TOKEN_KINDS{ACCESS_TOKEN_KEYWORD, REFRESH_TOKEN_KEYWORD};

bool is_placeholder(const Json& record, const char* kind);
bool contains_plaintext_tokens(const Json& accounts);

/// Keeps tokens in the credential store, and moves them between it and the accounts document.
class TokenStore {
public:
    /// What one attempt to store the held tokens achieved.
    struct HeldStorage {
        std::vector<std::string> stored; ///< The accounts whose tokens are all in the store now.
        bool still_held = false;
    };

    struct Migration {
        bool changed = false;
        /// To remove once the document that now holds their tokens is on the disk, and no earlier.
        std::vector<std::string> spent_entries;
    };

    TokenStore(AccountManager& manager, std::shared_ptr<CredentialStore> store);

    // These log their failures, and note those of the store for a `StoreFailureWatch`.
    bool save(const std::string& account_id, const std::string& kind, const std::string& token);
    /// A held token comes before the store's.
    std::optional<std::string> get(const std::string& account_id, const std::string& kind);
    bool remove(const std::string& account_id, const std::string& kind, bool missing_ok);

    /// Moves the record's plain tokens into the store and leaves placeholders. After a failure, which it shows unless a
    /// watch tells the player, the record and the store are as they were.
    bool deposit(const std::string& account_id, Json& record);

    /// Keeps renewed tokens that the store would not take, in their place, until they are stored or the launcher ends:
    /// the service may no longer accept those that the store still holds.
    void hold(const std::string& account_id, const std::string& access_token, const std::string& refresh_token);
    bool holds(const std::string& account_id) const;
    bool holds_any() const;
    /// Writes every held token to the store and lets go of it, stopping at the first refusal. Blocks, so it is for a
    /// worker. The player is told nothing: the outage has been named already.
    HeldStorage store_held();
    /// Whether the store answers, and would take a write without asking the player to unlock it. Blocks for as long
    /// as a store that hangs takes to be given up, so it is for a worker.
    bool answers_unasked();

    // Absent after a failure, which has been reported and has lost no token; the document is then to be dropped. A
    // store that cannot be reached is noted for a watch, and is not reported within one that tells the player.
    std::optional<Migration> migrate_to_store(Json& accounts);
    std::optional<Migration> migrate_to_document(Json& accounts);

    /// Warns of those that stay.
    void remove_entries(const std::vector<std::string>& names);

private:
    /// The held token, else the store's entry. Throws `CredentialStoreError`.
    std::optional<std::string> read(const std::string& account_id, const std::string& kind);
    void show_failure(const std::string& account_id, const Json& record);
    void report_unmoved(bool told_elsewhere);
    void release(const std::string& account_id, const std::string& kind);
    bool is_held(const std::string& account_id, const std::string& kind, const std::string& token) const;
    /// Unless another token has taken its place meanwhile.
    void release_if_held(const std::string& account_id, const std::string& kind, const std::string& token);
    std::map<std::string, std::map<std::string, std::string>> held() const;

    AccountManager& manager_;
    std::shared_ptr<CredentialStore> store_;
    /// Orders the writes of held tokens with the other writes of the same entries, so that an older token never
    /// lands after a newer one.
    std::mutex write_mutex_;
    mutable std::mutex held_mutex_;
    std::map<std::string, std::map<std::string, std::string>> held_; ///< By account, then kind. Read on workers.
};

} // namespace brackwood
