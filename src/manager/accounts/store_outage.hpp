#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

// The credential store may be down or locked while the tokens in it are intact. Only an entry that is not there means
// that credentials are missing; every other failure keeps the account as it is, and the player is told which.

namespace brackwood {

class App;

/// Thrown where an account's tokens are in the credential store and it cannot be reached. The text is the player's.
class CredentialStoreOutage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What the outage kept from happening to an account's tokens.
enum class Outage {
    Unread,  ///< They are in the store, and could not be read.
    Unsaved, ///< New ones could not be stored, and the account is as it was.
    Held,    ///< Renewed ones could not be stored, and are held in memory instead.
    Unmoved, ///< They could not be moved between the store and the accounts file.
};

/// Translated, and never suggests signing in again. `account` is a display name.
QString outage_message(const App& app, Outage outage, const std::string& account = {});

/// Notes on this thread whether the credential store failed while the watch lives. `get_token` and `save_token`, which
/// plugins may replace, answer alike for an entry that is absent and a store that cannot be reached; this tells the two
/// apart. Watches nest, and each sees the failures within it.
class StoreFailureWatch {
public:
    /// `tells_player`: whoever opens it tells the player, so that what runs within stays quiet about the failure.
    explicit StoreFailureWatch(bool tells_player = false);
    ~StoreFailureWatch();
    StoreFailureWatch(const StoreFailureWatch&) = delete;
    StoreFailureWatch& operator=(const StoreFailureWatch&) = delete;

    /// The store's own account of the first failure, which is for the log.
    const std::optional<std::string>& failure() const { return failure_; }

    /// Answers whether a watch took it.
    static bool note(const std::string& reason);
    static bool someone_tells_player();

private:
    StoreFailureWatch* outer_;
    bool tells_player_;
    std::optional<std::string> failure_;
};

} // namespace brackwood
