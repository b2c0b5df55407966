#include "core_lib/common/in_memory.hpp"

#include <algorithm>

namespace brackwood {

bool append_in_memory(std::string& whole, std::string_view chunk)
{
    const auto needed = whole.size() + chunk.size();
    if (needed > MAX_BYTES_IN_MEMORY)
        return false;
    // Grown by hand so that the text never holds more room than the cap, which doubling alone would. A new string takes
    // the room asked for; `reserve` on the old one would double it anyway.
    if (needed > whole.capacity()) {
        std::string grown;
        grown.reserve(std::min<std::uint64_t>(MAX_BYTES_IN_MEMORY, std::max(needed, 2 * whole.capacity())));
        whole = std::move(grown += whole);
    }
    whole += chunk;
    return true;
}

} // namespace brackwood
