#pragma once

#include "support/sandbox.hpp"

namespace brackwood {

/// A real, unlocked and empty gnome-keyring on a D-Bus session of its own, never the user's. While this lives, it is
/// the system's credential store for this process and for the programs that it starts. Without one there is none.
class Keyring {
public:
    Keyring();
    ~Keyring();

    static bool is_in_use();

    /// Forgets every secret of the launcher's.
    void clear();

    /// Nothing on this session can show the prompt to unlock it, which is as if the player dismissed each one.
    void lock();
    void unlock();
    /// With SIGKILL, so that it leaves everything as it was at that instant. `start` brings it back, unlocked, with
    /// what it held.
    void kill();
    void start();
    /// In its place, a stand-in that holds its name and answers the bus's Ping, but no call to the service: as a daemon
    /// whose main loop is stuck while its bus thread lives. `start` brings the real one back, with what it held.
    void silence();
    /// With SIGSTOP: it keeps its name on the bus and answers nothing, as a daemon that hangs. `thaw` lets it go on.
    void freeze();
    void thaw();

    /// Read with the system's own tool, and not with the launcher's code.
    std::optional<std::string> token(const std::string& account_id, const std::string& kind) const;
    /// Every secret in the keyring that belongs to the launcher.
    std::vector<std::string> secrets() const;

private:
    ScopedVariable bus_address_;
    ScopedVariable desktop_{"XDG_CURRENT_DESKTOP", "GNOME"};
    bool locked_ = false;
    bool killed_ = false;
    bool frozen_ = false;
};

/// Counts the prompts to unlock the keyring that programs on its session ask for while this lives: each is one that the
/// player would see. The keyring shows none, so every one is dismissed as soon as it is asked for.
class PromptCounter {
public:
    PromptCounter();
    ~PromptCounter();
    PromptCounter(const PromptCounter&) = delete;
    PromptCounter& operator=(const PromptCounter&) = delete;

    int count() const;

private:
    TempDir folder_;
    pid_t monitor_ = -1;
};

} // namespace brackwood
