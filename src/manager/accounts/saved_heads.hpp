#pragma once

#include <QImage>

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace brackwood {

class AccountManager;

/// The players' heads that the accounts file holds, decoded. Another program may have written that file, so a saved
/// head is a picture from outside like any other: it is held to the bound of a downloaded head, decoded by the
/// picture's decoder off the window's thread, and drawn once it is there, which `head_signal` tells of each account
/// whose avatar it is.
class SavedHeads {
public:
    explicit SavedHeads(AccountManager& manager) : manager_(manager) {}

    /// Whether the avatar holds a picture that is not known to fail. Decodes nothing, so it may run on any thread.
    bool has(const std::string& avatar) const;
    /// On the window's thread: the head once it is decoded, which the first call starts; null meanwhile, and for one
    /// that cannot be decoded.
    QImage picture(const std::string& avatar);

private:
    void take(const std::string& avatar, const QImage& head);

    AccountManager& manager_;
    mutable std::mutex mutex_;
    std::map<std::string, QImage> decoded_; ///< by avatar, null where it could not be decoded; under `mutex_`
    std::set<std::string> decoding_;
};

} // namespace brackwood
