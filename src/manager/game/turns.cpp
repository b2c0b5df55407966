#include "manager/game/turns.hpp"

#include "core_lib/common/worker.hpp"
#include "core_lib/qt/hack.hpp"

namespace brackwood {

using namespace std::chrono_literals;

Turns::Turn Turns::take()
{
    Turn turn(mutex_, std::try_to_lock);
    if (is_main_thread())
        return turn;
    while (!turn && !this_worker::stop_requested())
        turn = Turn(mutex_, 50ms);
    this_worker::throw_if_stopped();
    return turn;
}

} // namespace brackwood
