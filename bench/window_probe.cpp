/*
 * Times a program over a separate X connection, by sending its window `_NET_WM_PING` messages and
 * waiting for the answers. The constructor starts the program and stores its first window in
 * `ping_`, which later pings reuse. `await` drops events of other kinds while it waits, so pings
 * go out one at a time. Memory figures come from the process's status under /proc.
 */
#include "window_probe.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/process.hpp"

#include <thread>

namespace brackwood {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

WindowProbe::WindowProbe(const VirtualDisplay& display, const std::vector<std::string>& command)
    : x_(xcb_connect(display.name().c_str(), nullptr), xcb_disconnect)
{
    const auto root = xcb_setup_roots_iterator(xcb_get_setup(x_.get())).data->root;
    // New windows, and the answers to pings.
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Has to come before the program starts, or its window could appear unnoticed.
    xcb_change_window_attributes(x_.get(), root, XCB_CW_EVENT_MASK, &events);
    ping_.type = x_atom(x_.get(), "WM_PROTOCOLS");
    ping_.data.data32[0] = x_atom(x_.get(), "_NET_WM_PING");

    std::vector<std::string> words{"env", "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name()};
    words.insert(words.end(), command.begin(), command.end());
    const auto started = Clock::now();
    process_ = spawn_process(words);
    ping_.window = reinterpret_cast<const xcb_map_notify_event_t&>(*await(XCB_MAP_NOTIFY)).window;
    // The first answer may come in the same turn of the loop as the first paint, and ahead of it.
    ping();
    ping();
    start_time_ = Clock::now() - started;
}

WindowProbe::~WindowProbe()
{
    // Waiting after the kill keeps this program from overlapping with the next one measured.
    process_->kill();
    wait_for_exit(*process_);
}

Seconds WindowProbe::ping() const
{
    const auto sent = Clock::now();
    // With an empty event mask, X delivers the event to the client that created the window.
    xcb_send_event(x_.get(), 0, ping_.window, 0, reinterpret_cast<const char*>(&ping_));
    xcb_flush(x_.get());
    await(XCB_CLIENT_MESSAGE);
    return Clock::now() - sent;
}

// `done` is checked between pings only, and if it holds from the start the result is zero. A
// single answer that takes over 30 seconds throws from `await`.
Seconds WindowProbe::longest_stall(const std::function<bool()>& done) const
{
    const auto deadline = Clock::now() + 5min;
    Seconds longest{};
    for (; !done(); std::this_thread::sleep_for(2ms)) {
        if (Clock::now() > deadline)
            throw std::runtime_error("The work did not end.");
        longest = std::max(longest, ping());
    }
    return longest;
}

std::shared_ptr<xcb_generic_event_t> WindowProbe::await(int event_type) const
{
    // X sets this bit in events that a client sent, as ping answers are; without masking it they
    // would never match.
    constexpr int sent_by_a_client = 0x80;
    for (const auto deadline = Clock::now() + 30s; Clock::now() < deadline;) {
        const std::shared_ptr<xcb_generic_event_t> event(xcb_poll_for_event(x_.get()), std::free);
        if (!event)
            std::this_thread::sleep_for(200us);
        else if ((event->response_type & ~sent_by_a_client) == event_type)
            return event;
    }
    throw std::runtime_error("The program does not answer.");
}

double WindowProbe::status_mib(const std::string& field) const
{
    // Skips the name and its colon; `stod` passes over the blanks and stops at the unit, so
    // "VmRSS: 2048 kB" gives 2.
    const auto status = read_file(fmt::format("/proc/{}/status", process_->pid()));
    return std::stod(status.substr(status.find(field) + field.size() + 1)) / 1024;
}

} // namespace brackwood
