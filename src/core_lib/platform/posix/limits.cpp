#include "core_lib/platform/platform.hpp"

#include <sys/resource.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <csignal>
#include <fstream>

namespace brackwood {

bool limit_this_process(std::optional<std::uint64_t> data_bytes, std::chrono::seconds processor_time)
{
    // The data limit counts what `malloc` and `mmap` take, so an allocation past it fails, where an address space limit
    // would also count the libraries and the stacks.
    const rlimit data{.rlim_cur = data_bytes.value_or(RLIM_INFINITY), .rlim_max = data_bytes.value_or(RLIM_INFINITY)};
    const auto seconds = static_cast<rlim_t>(processor_time.count());
    // The soft limit signals, the hard one a second later kills whatever ignored that.
    const rlimit processor{.rlim_cur = seconds, .rlim_max = seconds + 1};
#ifdef __linux__
    // A helper that waits, as a decoder whose thread could not start may, counts no processor time: it ends with the
    // process that started it instead of outliving it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    return (!data_bytes || ::setrlimit(RLIMIT_DATA, &data) == 0) && ::setrlimit(RLIMIT_CPU, &processor) == 0;
}

void binary_standard_streams() {}

std::optional<std::uint64_t> resident_memory(std::int64_t pid)
{
#ifdef __APPLE__
    (void)pid;
    return std::nullopt;
#else
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    if (!(statm >> size >> resident))
        return std::nullopt;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
#endif
}

} // namespace brackwood
