/*
 * Tracks launches by a mark per profile and running games by one list entry each, all under one
 * mutex. A launch starts with begin and finishes with end; game_started in between swaps the mark
 * for a counted game. The shared Launch object carries that fact to end, so the game is not
 * counted twice.
 */
#include "manager/game/running_profiles.hpp"

#include "core_lib/common/text.hpp"

namespace brackwood {

std::shared_ptr<RunningProfiles::Launch> RunningProfiles::begin(const std::string& profile_id)
{
    auto launch = std::make_shared<Launch>(Launch{profile_id});
    const std::scoped_lock lock(mutex_);
    return launching_.emplace(profile_id, launch).second ? launch : nullptr;
}

bool RunningProfiles::is_under_way(const Launch& launch) const
{
    const std::scoped_lock lock(mutex_);
    return holds_mark(launch);
}

void RunningProfiles::end(Launch& launch, bool game_runs)
{
    const std::scoped_lock lock(mutex_);
    // Only a mismatch between the flag and the outcome changes the count: an uncounted game that
    // runs is added, and a counted one that turned out a failure is taken back.
    if (game_runs && !launch.game_is_counted)
        launched_.push_back(launch.profile_id);
    else if (!game_runs && launch.game_is_counted)
        forget_one_game(launch.profile_id);
    // After launch_failed a newer launch may hold the mark for the same profile, and it must
    // survive this call.
    if (holds_mark(launch))
        launching_.erase(launch.profile_id);
}

void RunningProfiles::game_started(const std::string& profile_id)
{
    const std::scoped_lock lock(mutex_);
    launched_.push_back(profile_id);
    // The mark leaves the map, but the launching code still shares the object and so sees the
    // flag.
    if (const auto mark = launching_.extract(profile_id))
        mark.mapped()->game_is_counted = true;
}

void RunningProfiles::game_ended(const std::string& profile_id)
{
    const std::scoped_lock lock(mutex_);
    forget_one_game(profile_id);
}

void RunningProfiles::launch_failed(const std::string& profile_id)
{
    const std::scoped_lock lock(mutex_);
    launching_.erase(profile_id);
}

bool RunningProfiles::contains(const std::string& profile_id) const
{
    const std::scoped_lock lock(mutex_);
    return launching_.contains(profile_id) || is_one_of(profile_id, launched_);
}

std::set<std::string> RunningProfiles::launching() const
{
    const std::scoped_lock lock(mutex_);
    std::set<std::string> ids;
    for (const auto& [id, launch] : launching_)
        ids.insert(id);
    return ids;
}

std::vector<std::string> RunningProfiles::launched() const
{
    const std::scoped_lock lock(mutex_);
    return launched_;
}

// Compares addresses, because two launches of one profile have equal ids. The caller must hold
// mutex_, which is not recursive.
bool RunningProfiles::holds_mark(const Launch& launch) const
{
    const auto mark = launching_.find(launch.profile_id);
    return mark != launching_.end() && mark->second.get() == &launch;
}

// Removes a single entry, so with two games of a profile running one stays counted; an unknown id
// changes nothing. The caller holds mutex_.
void RunningProfiles::forget_one_game(const std::string& profile_id)
{
    if (const auto game = std::ranges::find(launched_, profile_id); game != launched_.end())
        launched_.erase(game);
}

} // namespace brackwood
