#include "core_lib/platform/arguments.hpp"

#include "core_lib/platform/windows/wide.hpp"

#include <shellapi.h>

namespace brackwood {

// What `main` receives is in the system's legacy code page, which cannot even hold every folder's name.
std::vector<std::string> program_arguments(int /*argc*/, char** /*argv*/)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> words;
    for (int index = 1; index < count; ++index)
        words.push_back(narrow(wide[index]));
    LocalFree(wide);
    return words;
}

} // namespace brackwood
