#include "core_lib/platform/platform.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace brackwood {

bool limit_this_process(std::optional<std::uint64_t> data_bytes, std::chrono::seconds processor_time)
{
    // A job holds its processes to what it allows, and the system closes it with the last of them.
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_PROCESS_TIME | (data_bytes ? JOB_OBJECT_LIMIT_PROCESS_MEMORY : 0);
    // In units of 100 nanoseconds.
    limits.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart = processor_time.count() * 10'000'000;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(data_bytes.value_or(0));
    return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits)) &&
           AssignProcessToJobObject(job, GetCurrentProcess());
}

void binary_standard_streams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

std::optional<std::uint64_t> resident_memory(std::int64_t pid)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return std::nullopt;
    PROCESS_MEMORY_COUNTERS counters{};
    const bool known = K32GetProcessMemoryInfo(process, &counters, sizeof(counters));
    CloseHandle(process);
    return known ? std::optional<std::uint64_t>(counters.WorkingSetSize) : std::nullopt;
}

} // namespace brackwood
