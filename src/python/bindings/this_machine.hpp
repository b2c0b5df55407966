#pragma once

#include "core_lib/platform/platform.hpp"

#include <tuple>

namespace brackwood::python {

/// The function without its last parameter, the platform: plugins always ask about this machine.
template <class R, class... P>
auto on_this_machine(R (*function)(P...))
{
    using Parameters = std::tuple<P...>;
    return [function]<std::size_t... Index>(std::index_sequence<Index...>)
    {
        return [function](std::tuple_element_t<Index, Parameters>... arguments) -> R {
            return function(arguments..., get_platform_info());
        };
    }
    (std::make_index_sequence<sizeof...(P) - 1>());
}

} // namespace brackwood::python
