#include "manager/accounts/store_outage.hpp"

#include "core_lib/common/qstring.hpp"
#include "manager/app.hpp"

namespace brackwood {

namespace {

thread_local StoreFailureWatch* innermost = nullptr;

const char* text_of(Outage outage)
{
    switch (outage) {
    case Outage::Unread:
        return tr_key("The system keyring could not be reached or is locked, so the sign-in of {account} could not be "
                      "read. The account is kept as it is. Make sure the keyring is running and unlocked, then try "
                      "again.");
    case Outage::Unsaved:
        return tr_key("The system keyring could not be reached or is locked, so the sign-in of {account} could not be "
                      "stored. Nothing was changed. Make sure the keyring is running and unlocked, then try again. "
                      "Without a keyring, choose {settings} → {section} → {method} → \"{file}\", which keeps the "
                      "sign-in in the account file.");
    case Outage::Held:
        return tr_key("The system keyring could not be reached or is locked, so the renewed sign-in of {account} "
                      "could not be stored. The account is kept, and the renewed sign-in is held in memory: the "
                      "launcher stores it within seconds of the keyring coming back, and tries once more as it "
                      "closes. If the keyring cannot be reached even then, the next start may need a new sign-in.");
    case Outage::Unmoved:
        break;
    }
    return tr_key("The system keyring could not be reached or is locked, so the tokens could not be moved between it "
                  "and the account file. The accounts are kept as they are. Make sure the keyring is running and "
                  "unlocked, then reload the accounts.");
}

} // namespace

QString outage_message(const App& app, Outage outage, const std::string& account)
{
    // The way to the setting, in the words that the settings page shows.
    return app.tr_text(text_of(outage), {{"account", to_qt(account)},
                                         {"settings", app.tr_text("Settings")},
                                         {"section", app.tr_text("Account")},
                                         {"method", app.tr_text("Credentials save method")},
                                         {"file", app.tr_text("Save as a regular file")}});
}

StoreFailureWatch::StoreFailureWatch(bool tells_player)
    : outer_(std::exchange(innermost, this)), tells_player_(tells_player)
{}

StoreFailureWatch::~StoreFailureWatch()
{
    innermost = outer_;
}

bool StoreFailureWatch::note(const std::string& reason)
{
    for (auto* watch = innermost; watch; watch = watch->outer_) {
        if (!watch->failure_)
            watch->failure_ = reason;
    }
    return innermost != nullptr;
}

bool StoreFailureWatch::someone_tells_player()
{
    for (const auto* watch = innermost; watch; watch = watch->outer_) {
        if (watch->tells_player_)
            return true;
    }
    return false;
}

} // namespace brackwood
