#pragma once

#include "core_lib/qt/async.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/backup_warning.hpp"

#include <mutex>

namespace brackwood {

class TokenStore;

/// The accounts document in memory and its file. The document is replaced whole, on the GUI thread, so that any
/// thread can read a snapshot of it.
class AccountStore {
public:
    AccountStore(AccountManager& manager, TokenStore& tokens);

    std::shared_ptr<const Json> document() const { return state().document; }
    fs::path path() const { return state().path; }
    bool is_modified() const { return state().modified; }

    /// Takes an edited copy as the document, unsaved.
    void commit(Json document);

    /// Loads unless there is a document. Another thread waits here while the GUI thread does that.
    bool ensure_loaded();

    bool load(const fs::path& target);
    /// The file whose tokens the last load could not move because the credential store could not be reached: they are
    /// to move once it answers again. Nothing once the storage setting has changed since.
    std::optional<fs::path> waiting_move() const;
    bool save(const fs::path& target, bool create_backup);
    bool create(const fs::path& target);

private:
    struct State {
        std::shared_ptr<const Json> document;
        fs::path path;
        bool modified = false;
        bool account_removed = false; ///< The file still holds an account that the document has lost.
    };

    /// Where the tokens of `target` were to go.
    struct WaitingMove {
        fs::path target;
        bool to_store = true;
    };

    State state() const;
    void set_state(State state);

    bool settle_unsaved_changes();
    bool migrate_tokens(Json& document, const fs::path& target);
    void drop_exposed_copies(const fs::path& target, bool account_removed);

    AccountManager& manager_;
    TokenStore& tokens_;
    BackupWarning backup_warning_;
    GuiChannel gui_;
    mutable std::mutex mutex_;
    State state_;
    std::optional<WaitingMove> waiting_move_;
};

} // namespace brackwood
