#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace brackwood {

/// Which profiles are being launched, and which have games running, for any thread. A profile can be both, and a
/// launch or a game only ever releases what it added.
class RunningProfiles {
public:
    /// One accepted launch.
    struct Launch {
        std::string profile_id;
        bool game_is_counted = false;
    };

    /// Marks the profile as launching. Null when it is already.
    std::shared_ptr<Launch> begin(const std::string& profile_id);

    /// Whether the profile's mark is still that of this launch: a launch that has failed makes way for the next.
    bool is_under_way(const Launch& launch) const;

    /// Releases the launch's mark, and leaves one game counted for it or none. An overriding plugin may have started
    /// a game by its own means, or have turned a started game into a failure.
    void end(Launch& launch, bool game_runs);

    void game_started(const std::string& profile_id);
    void game_ended(const std::string& profile_id);
    void launch_failed(const std::string& profile_id);

    bool contains(const std::string& profile_id) const;
    std::set<std::string> launching() const;
    std::vector<std::string> launched() const; ///< An id for each game.

private:
    bool holds_mark(const Launch& launch) const;
    void forget_one_game(const std::string& profile_id);

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Launch>> launching_;
    std::vector<std::string> launched_;
};

} // namespace brackwood
