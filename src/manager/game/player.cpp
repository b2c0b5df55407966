/*
 * Locks a recursive mutex without making the main thread wait for it.
 */
#include "manager/game/player.hpp"

#include "core_lib/qt/hack.hpp"

namespace brackwood {

std::unique_lock<std::recursive_mutex> take_turn(std::recursive_mutex& mutex)
{
    // The lock returned here may own nothing, so the caller must check it.
    if (is_main_thread())
        return {mutex, std::try_to_lock};
    return std::unique_lock(mutex);
}

} // namespace brackwood
