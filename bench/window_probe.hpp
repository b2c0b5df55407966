#pragma once

#include "support/virtual_display.hpp"

namespace brackwood {

using Seconds = std::chrono::duration<double>;

/// A program on a display, watched from outside as a window manager would: nothing in it knows that it is measured.
class WindowProbe {
public:
    /// Starts the program, and returns once its first window is on the screen and its event loop runs.
    WindowProbe(const VirtualDisplay& display, const std::vector<std::string>& command);
    ~WindowProbe();
    WindowProbe(const WindowProbe&) = delete;
    WindowProbe& operator=(const WindowProbe&) = delete;

    Seconds start_time() const { return start_time_; }

    /// How long the GUI thread takes to answer a ping.
    Seconds ping() const;

    /// The longest answer to a stream of pings, which lasts until `done`.
    Seconds longest_stall(const std::function<bool()>& done) const;

    double resident_mib() const { return status_mib("VmRSS"); }
    double peak_mib() const { return status_mib("VmHWM"); }

private:
    std::shared_ptr<xcb_generic_event_t> await(int event_type) const;
    double status_mib(const std::string& field) const;

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> x_;
    xcb_client_message_event_t ping_{.response_type = XCB_CLIENT_MESSAGE, .format = 32};
    std::shared_ptr<Process> process_;
    Seconds start_time_{};
};

} // namespace brackwood
