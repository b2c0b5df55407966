// Begins what the launcher makes on its way, and waits there to be killed, keeping its records in CLAIMS:
//   claim_holder CLAIMS stage TARGET              stages a save of TARGET
//   claim_holder CLAIMS folder PARENT             makes a temporary folder in PARENT, with a file in it
//   claim_holder CLAIMS download URL DESTINATION  downloads, and ends when the download does
// What it makes is named on a line of its output once it is there.

#include "core_lib/common/download.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/temporary_folder.hpp"

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

[[noreturn]] void announce_and_wait(const brackwood::fs::path& made)
{
    std::printf("%s\n", made.c_str());
    std::fflush(stdout);
    for (;;)
        pause();
}

} // namespace

int main(int argc, char** argv)
{
    using namespace brackwood;
    const std::vector<std::string_view> words(argv, argv + argc);
    if (argc < 4 || (words[2] == "download") != (argc == 5)) {
        std::fputs("usage: claim_holder CLAIMS stage TARGET | folder PARENT | download URL DESTINATION\n", stderr);
        return 2;
    }
    set_claims_folder(argv[1]);
    if (words[2] == "stage") {
        StagedFile staged(argv[3]);
        auto output = staged.create();
        output.write("part");
        output.sync();
        announce_and_wait(staged.path());
    }
    if (words[2] == "folder") {
        const TemporaryFolder folder("workspace-", argv[3]);
        OutputFile inside(folder.path() / "installer.jar");
        inside.write("part");
        inside.close();
        announce_and_wait(folder.path());
    }
    FileObject file(argv[4], {.url = std::string(argv[3])});
    try {
        download_file(file);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
