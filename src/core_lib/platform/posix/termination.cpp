#include "core_lib/platform/termination.hpp"

#include "core_lib/platform/platform.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <system_error>

namespace brackwood {
namespace {

constexpr std::array SIGNALS{SIGTERM, SIGINT, SIGHUP};
/// Not a signal: tells the reading thread to end.
constexpr char STOP = 0;

/// The handler may do almost nothing, so it only writes the signal's number into this pipe, which a thread reads.
struct SignalPipe {
    SignalPipe()
    {
        std::array<int, 2> ends{};
        if (::pipe2(ends.data(), O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "Unable to make a pipe for signals");
        reading = ends[0];
        writing = ends[1];
        // So that a flood of signals cannot make the handler wait.
        ::fcntl(writing, F_SETFL, O_NONBLOCK);
    }

    int reading = -1;
    int writing = -1;
};

/// Made once and never closed, since a handler may still be writing into it on another thread.
const SignalPipe& signal_pipe()
{
    static const SignalPipe pipe;
    return pipe;
}

void forward(int signal)
{
    const int saved = errno;
    const auto number = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(signal_pipe().writing, &number, 1);
    errno = saved;
}

void handle_signals(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    // Calls that the signal interrupts, such as a save's writes, go on as if nothing had come.
    action.sa_flags = SA_RESTART;
    sigfillset(&action.sa_mask);
    for (const int signal : SIGNALS)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

void TerminationRequests::start()
{
    const auto& pipe = signal_pipe();
    thread_ = std::thread([this, &pipe] {
        name_this_thread("signals");
        for (;;) {
            char number = STOP;
            const auto count = ::read(pipe.reading, &number, 1);
            if (count < 0 && errno == EINTR)
                continue;
            if (count != 1 || number == STOP)
                return;
            if (answer()) {
                std::signal(number, SIG_DFL);
                std::raise(number);
            }
        }
    });
    handle_signals(forward);
}

void TerminationRequests::reclaim()
{
    handle_signals(forward);
}

void TerminationRequests::stop()
{
    handle_signals(SIG_DFL);
    const char number = STOP;
    while (::write(signal_pipe().writing, &number, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
}

} // namespace brackwood
