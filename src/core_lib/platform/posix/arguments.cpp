/*
 * Copies argv past its first entry; an argc of 0 gives none.
 */
#include "core_lib/platform/arguments.hpp"

#include <algorithm>

namespace brackwood {

std::vector<std::string> program_arguments(int argc, char** argv)
{
    return {argv + std::min(argc, 1), argv + argc};
}

} // namespace brackwood
