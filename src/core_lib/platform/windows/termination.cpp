#include "core_lib/platform/termination.hpp"

#include "core_lib/platform/windows/wide.hpp"

#include <atomic>

namespace brackwood {
namespace {

std::atomic<TerminationRequests*> current = nullptr;

/// Windows calls this on a thread of its own, and ends the process once it answers false.
BOOL WINAPI forward(DWORD /*event*/)
{
    auto* const requests = current.load();
    return requests && !requests->answer() ? TRUE : FALSE;
}

} // namespace

void TerminationRequests::start()
{
    current = this;
    SetConsoleCtrlHandler(forward, TRUE);
}

void TerminationRequests::reclaim()
{
    SetConsoleCtrlHandler(forward, FALSE);
    SetConsoleCtrlHandler(forward, TRUE);
}

void TerminationRequests::stop()
{
    SetConsoleCtrlHandler(forward, FALSE);
    current = nullptr;
}

} // namespace brackwood
