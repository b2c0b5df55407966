// Begins what the launcher makes on its way, and waits there to be killed, keeping the records of WORK in CLAIMS:
//   claim_holder CLAIMS WORK stage TARGET              stages a save of TARGET
//   claim_holder CLAIMS WORK folder PARENT             makes a temporary folder in PARENT, with a file in it
//   claim_holder CLAIMS WORK download URL DESTINATION  downloads, and ends when the download does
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
    if (argc < 5 || (words[3] == "download") != (argc == 6)) {
        std::fputs("usage: claim_holder CLAIMS WORK stage TARGET | folder PARENT | download URL DESTINATION\n", stderr);
        return 2;
    }
    set_claims_folder(argv[1], argv[2]);
    if (words[3] == "stage") {
        StagedFile staged(argv[4]);
        auto output = staged.create();
        output.write("part");
        output.sync();
        announce_and_wait(staged.path());
    }
    if (words[3] == "folder") {
        const TemporaryFolder folder("workspace-", argv[4]);
        OutputFile inside(folder.path() / "installer.jar");
        inside.write("part");
        inside.close();
        announce_and_wait(folder.path());
    }
    FileObject file(argv[5], {.url = std::string(argv[4])});
    try {
        download_file(file);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
