/*
 * Defines the texts that the header only declares: the repository address, the user agent and the
 * launcher's description in plain text and in Markdown.
 */
#include "core_lib/constant.hpp"

namespace brackwood {

// The macro must expand to a string literal, since the Markdown text below joins it to its
// neighbours at compile time.
const char* const MAIN_REPO_URL = BRACKWOOD_MAIN_REPO_URL;

// Reads "Brackwood/0.1.7-alpha-1 (libcurl)" with the header's values. It is built during static
// initialisation, so static objects in other source files must not use it while they are being
// constructed.
const std::string LAUNCHER_USER_AGENT = std::string(LAUNCHER_NAME) + "/" + LAUNCHER_VERSION + " (libcurl)";

const char* const LAUNCHER_DESCRIPTION =
    "An unofficial Minecraft launcher written in C++. "
    "It aims to maintain maximum compatibility with the official Minecraft\n"
    "Launcher while being more lightweight and easier to use.\n"
    "\n"
    "This launcher is not associated with Mojang Studios or Microsoft. Is a personal project that just for fun.\n";

const char* const LAUNCHER_DESCRIPTION_MARKDOWN =
    "\n"
    "An unofficial Minecraft launcher written in C++.\n"
    "It aims to maintain maximum compatibility with the official Minecraft\n"
    "\n\n"
    "*This launcher is not associated with Mojang Studios or Microsoft. Is a personal project that just for fun.*\n"
    "\n\n\n"
    "### Credits\n"
    "- [Qt](https://www.qt.io/): GUI framework\n"
    "- [CMake](https://cmake.org/): Build tool\n"
    "- [Minecraft Wiki](https://minecraft.wiki/): Account system and launcher development reference\n"
    " ([Writing a launcher](https://minecraft.wiki/w/Tutorial:Writing_a_launcher))\n"
    "\n\n"
    "### Developer\n"
    "- [The Brackwood developers](" BRACKWOOD_MAIN_REPO_URL "): Main developer\n"
    " ";

} // namespace brackwood
