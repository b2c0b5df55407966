#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace brackwood {

/// The store cannot be reached, or refused.
class CredentialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Named secrets that outlive the program. Every call blocks, works on any thread and throws `CredentialStoreError`.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    /// Absent only when there is no such entry; one that is locked away is an error.
    virtual std::optional<std::string> read(const std::string& name) = 0;
    virtual void write(const std::string& name, const std::string& secret) = 0;
    /// Answers whether there was such an entry.
    virtual bool remove(const std::string& name) = 0;
    /// False where a write would now ask the player to unlock the store, which a retry that nobody asked for must not
    /// do. Where it cannot tell, it answers true.
    virtual bool takes_writes_unasked() { return true; }
};

/// The service under which the system's store files the launcher's entries.
std::string credential_service_name();

/// The Credential Manager, the Keychain, the Secret Service or KWallet. It never falls back to a file.
std::shared_ptr<CredentialStore> system_credential_store();

} // namespace brackwood
