/*
 * Publishes the launcher's constants to Python as the module `constant`, each under the name it
 * has in C++, so that both languages read the same definitions. Nothing is computed here. A
 * constant added to the header stays unknown to Python until it gets a line of its own, and the
 * quoted name is the one that Python code depends on.
 */
#include "core_lib/constant.hpp"

#include "python/bridge/module.hpp"

namespace brackwood::python {

BRACKWOOD_MODULE("constant")
{
    module.constant("LAUNCHER_VERSION", LAUNCHER_VERSION);
    module.constant("LAUNCHER_NAME", LAUNCHER_NAME);
    module.constant("LAUNCHER_DIR_NAME", LAUNCHER_DIR_NAME);
    module.constant("MAIN_REPO_URL", MAIN_REPO_URL);
    module.constant("CLIENT_ID", CLIENT_ID);
    module.constant("MICROSOFT_VERIFY_ENDPOINT", MICROSOFT_VERIFY_ENDPOINT);
    module.constant("LAUNCHER_USER_AGENT", LAUNCHER_USER_AGENT);
    module.constant("ACCESS_TOKEN_KEYWORD", ACCESS_TOKEN_KEYWORD);
    module.constant("REFRESH_TOKEN_KEYWORD", REFRESH_TOKEN_KEYWORD);
    module.constant("SYSTEM_KEYRING_KEYWORD", SYSTEM_KEYRING_KEYWORD);
    module.constant("LAUNCHER_DESCRIPTION", LAUNCHER_DESCRIPTION);
    module.constant("LAUNCHER_DESCRIPTION_MARKDOWN", LAUNCHER_DESCRIPTION_MARKDOWN);
    module.constant("LAUNCHER_DESCRIPTION_KEYWORD", LAUNCHER_DESCRIPTION_KEYWORD);
    module.constant("LAUNCHER_DESCRIPTION_MARKDOWN_KEYWORD", LAUNCHER_DESCRIPTION_MARKDOWN_KEYWORD);
    module.constant("PLUGIN_API_VERSION", PLUGIN_API_VERSION);
}

} // namespace brackwood::python
