/*
 * Replaces an access token with a fixed marker in text to be shown.
 */
#include "manager/game/launch_result.hpp"

#include "core_lib/common/text.hpp"

namespace brackwood {

std::string conceal_token(std::string_view text, std::string_view access_token)
{
    return conceal(text, {{access_token, "<access token>"}});
}

} // namespace brackwood
