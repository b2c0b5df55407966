#include "core_lib/platform/platform.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace brackwood {

bool limit_this_process(std::uint64_t data_bytes, std::chrono::seconds processor_time)
{
    // The data limit counts what `malloc` and `mmap` take, so an allocation past it fails, where an address space limit
    // would also count the libraries and the stacks.
    const rlimit data{.rlim_cur = data_bytes, .rlim_max = data_bytes};
    const auto seconds = static_cast<rlim_t>(processor_time.count());
    // The soft limit signals, the hard one a second later kills whatever ignored that.
    const rlimit processor{.rlim_cur = seconds, .rlim_max = seconds + 1};
    return ::setrlimit(RLIMIT_DATA, &data) == 0 && ::setrlimit(RLIMIT_CPU, &processor) == 0;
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
