#include "support/virtual_display.hpp"

#include "core_lib/common/process.hpp"
#include "core_lib/common/qstring.hpp"
#include "support/expect.hpp"

#include <QRegularExpression>
#include <xcb/xcb.h>

#include <csignal>

namespace brackwood {
namespace {

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

template <class Reply>
auto owned(Reply* reply)
{
    if (!reply)
        throw std::runtime_error("The X server did not answer.");
    return std::unique_ptr<Reply, decltype(&std::free)>(reply, std::free);
}

xcb_atom_t atom(xcb_connection_t* x, std::string_view name)
{
    const auto cookie = xcb_intern_atom(x, 0, static_cast<std::uint16_t>(name.size()), name.data());
    return owned(xcb_intern_atom_reply(x, cookie, nullptr))->atom;
}

std::string number(int value)
{
    return std::to_string(value);
}

} // namespace

VirtualDisplay::VirtualDisplay()
    : server_(spawn_process({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"}))
{
    std::string announced;
    while (!announced.ends_with('\n')) {
        const auto bytes = server_->read(Process::Stream::Output, 60s);
        if (!bytes || bytes->empty())
            throw std::runtime_error("Xvfb did not start.");
        announced += *bytes;
    }
    name_ = ":" + trim(announced);
}

VirtualDisplay::~VirtualDisplay()
{
    // Asked rather than killed, so that it removes its socket.
    ::kill(static_cast<pid_t>(server_->pid()), SIGTERM);
    EXPECT_TRUE(wait_until([this] { return server_->poll().has_value(); }));
}

bool VirtualDisplay::wait_for(const std::string& title) const
{
    return wait_until([&] { return count(title) > 0; });
}

void VirtualDisplay::close(const std::string& title) const
{
    const auto id = static_cast<xcb_window_t>(std::stoul(window(title)));
    const Connection x(xcb_connect(name_.c_str(), nullptr), xcb_disconnect);
    xcb_client_message_event_t message{
        .response_type = XCB_CLIENT_MESSAGE, .format = 32, .window = id, .type = atom(x.get(), "WM_PROTOCOLS")};
    message.data.data32[0] = atom(x.get(), "WM_DELETE_WINDOW");
    const auto sent = xcb_send_event_checked(x.get(), 0, id, 0, reinterpret_cast<const char*>(&message));
    std::free(xcb_request_check(x.get(), sent));
}

void VirtualDisplay::click(const std::string& title, QPoint position) const
{
    xdotool({"mousemove", "--window", window(title), number(position.x()), number(position.y()), "click", "1"});
}

void VirtualDisplay::drag(const std::string& title, QPoint from, QPoint to) const
{
    constexpr int STEPS = 10;
    const auto id = window(title);
    xdotool({"mousemove", "--window", id, number(from.x()), number(from.y()), "mousedown", "1"});
    for (int step = 1; step <= STEPS; ++step) {
        const auto at = from + (to - from) * step / STEPS;
        xdotool({"mousemove", "--window", id, number(at.x()), number(at.y()), "sleep", "0.03"});
    }
    xdotool({"mouseup", "1"});
}

void VirtualDisplay::press(const std::string& title, const std::string& key) const
{
    xdotool({"windowfocus", "--sync", window(title), "key", key});
}

void VirtualDisplay::type(const std::string& title, const std::string& text) const
{
    xdotool({"windowfocus", "--sync", window(title), "type", "--", text});
}

QImage VirtualDisplay::screenshot(const std::string& title) const
{
    const auto id = static_cast<xcb_window_t>(std::stoul(window(title)));
    const Connection x(xcb_connect(name_.c_str(), nullptr), xcb_disconnect);
    const auto size = owned(xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), id), nullptr));
    const auto cookie = xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, size->width, size->height, ~0U);
    const auto pixels = owned(xcb_get_image_reply(x.get(), cookie, nullptr));
    return QImage(xcb_get_image_data(pixels.get()), size->width, size->height, QImage::Format_RGB32)
        .convertToFormat(QImage::Format_RGB888);
}

std::vector<std::string> VirtualDisplay::find(const std::string& title) const
{
    const auto pattern = to_qt(title).replace(QRegularExpression(R"([.\[\]()*+?^$|{}\\])"), ".");
    // Qt adds the application's name to a title.
    auto ids = split(xdotool({"search", "--onlyvisible", "--name", fmt::format("^{}( — .*)?$", pattern)}), '\n');
    std::erase(ids, "");
    return ids;
}

std::string VirtualDisplay::window(const std::string& title) const
{
    std::vector<std::string> ids;
    if (!wait_until([&] { return !(ids = find(title)).empty(); }))
        throw std::runtime_error(fmt::format("No window is titled '{}'.", title));
    return ids.back();
}

std::string VirtualDisplay::xdotool(std::vector<std::string> arguments) const
{
    arguments.insert(arguments.begin(), {"env", "DISPLAY=" + name_, "LC_ALL=C.UTF-8", "xdotool"});
    return run_process(arguments, {.timeout = 60s}).output;
}

} // namespace brackwood
