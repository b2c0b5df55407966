/*
 * Starts an Xvfb server and acts on the windows shown on it. Questions about windows, the closing
 * message and screenshots go over an xcb connection, while mouse and keyboard input goes through
 * xdotool processes. Most operations name a window by its title and first wait for it to appear,
 * so a test need not wait itself. The connection is opened only after the server has announced its
 * number, and closed before the server is asked to end.
 */
#include "support/virtual_display.hpp"

#include "core_lib/common/process.hpp"
#include "support/expect.hpp"

#include <xcb/xcb.h>

#include <csignal>

namespace brackwood {
namespace {

// xcb allocates replies with malloc, so they need free and not delete. A null reply is fine to
// hold.
template <class Reply>
auto owned(Reply* reply)
{
    return std::unique_ptr<Reply, decltype(&std::free)>(reply, std::free);
}

/// Empty for a window that is not on the screen, or that has just gone.
std::string visible_title(xcb_connection_t* x, xcb_window_t id)
{
    // The length counts units of four bytes, so up to 4096 bytes of a title are read.
    const auto name = xcb_get_property(x, 0, id, x_atom(x, "_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    const auto title = owned(xcb_get_property_reply(x, name, nullptr));
    const auto state = owned(xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, id), nullptr));
    if (!title || !state || state->map_state != XCB_MAP_STATE_VIEWABLE)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(title.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(title.get()))};
}

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

} // namespace

xcb_atom_t x_atom(xcb_connection_t* x, std::string_view name)
{
    const auto cookie = xcb_intern_atom(x, 0, static_cast<std::uint16_t>(name.size()), name.data());
    return owned(xcb_intern_atom_reply(x, cookie, nullptr))->atom;
}

VirtualDisplay::VirtualDisplay()
    : server_(spawn_process({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"}))
{
    std::string announced;
    // Xvfb writes the number it chose and a newline once it is ready, perhaps in several reads.
    // "99\n" becomes the name ":99".
    while (!announced.ends_with('\n')) {
        const auto bytes = server_->read(Process::Stream::Output, 60s);
        if (!bytes || bytes->empty())
            throw std::runtime_error("Xvfb did not start.");
        announced += *bytes;
    }
    name_ = ":" + trim(announced);
    x_ = xcb_connect(name_.c_str(), nullptr);
}

VirtualDisplay::~VirtualDisplay()
{
    xcb_disconnect(x_);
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
    const auto id = window(title);
    xcb_client_message_event_t message{
        .response_type = XCB_CLIENT_MESSAGE, .format = 32, .window = id, .type = x_atom(x_, "WM_PROTOCOLS")};
    message.data.data32[0] = x_atom(x_, "WM_DELETE_WINDOW");
    // With an empty event mask, X delivers the event to the client that created the window, which
    // may then close it or ask first.
    const auto sent = xcb_send_event_checked(x_, 0, id, 0, reinterpret_cast<const char*>(&message));
    // Waits until the server has handled the request; an error, as for a window already gone, is
    // freed and ignored.
    std::free(xcb_request_check(x_, sent));
}

void VirtualDisplay::click(QPoint on_display) const
{
    xdotool({"mousemove", number(on_display.x()), number(on_display.y()), "click", "--delay", "0", "1"});
}

void VirtualDisplay::click(const std::string& title, QPoint position) const
{
    xdotool({"mousemove", "--window", number(window(title)), number(position.x()), number(position.y()), "click", "1"});
}

void VirtualDisplay::drag(const std::string& title, QPoint from, QPoint to) const
{
    constexpr int STEPS = 10;
    const auto id = number(window(title));
    xdotool({"mousemove", "--window", id, number(from.x()), number(from.y()), "mousedown", "1"});
    for (int step = 1; step <= STEPS; ++step) {
        // Multiplied before it is divided, so the last step lands exactly on `to`. From x 100 to
        // 200 the stops are 110, 120 and so on. The button stays down between the separate xdotool
        // calls.
        const auto at = from + (to - from) * step / STEPS;
        xdotool({"mousemove", "--window", id, number(at.x()), number(at.y()), "sleep", "0.03"});
    }
    xdotool({"mouseup", "1"});
}

void VirtualDisplay::scroll(QPoint on_display, int notches) const
{
    // X reports the wheel as buttons 4 (up) and 5 (down).
    xdotool({"mousemove", number(on_display.x()), number(on_display.y()), "click", "--repeat",
             number(std::abs(notches)), "--delay", "20", notches < 0 ? "4" : "5"});
}

void VirtualDisplay::press(const std::string& title, const std::string& key) const
{
    // Keys go to the window with the focus, so this waits until the focus has moved.
    xdotool({"windowfocus", "--sync", number(window(title)), "key", key});
}

void VirtualDisplay::type(const std::string& title, const std::string& text) const
{
    // The "--" lets a text that begins with a dash be typed rather than read as an option.
    xdotool({"windowfocus", "--sync", number(window(title)), "type", "--", text});
}

QImage VirtualDisplay::screenshot(const std::string& title) const
{
    const auto id = window(title);
    const auto size = owned(xcb_get_geometry_reply(x_, xcb_get_geometry(x_, id), nullptr));
    if (!size)
        return {};
    const auto cookie = xcb_get_image(x_, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, size->width, size->height, ~0U);
    const auto pixels = owned(xcb_get_image_reply(x_, cookie, nullptr));
    if (!pixels)
        return {};
    // The QImage only borrows the reply's memory. The conversion makes a copy that outlives it.
    return QImage(xcb_get_image_data(pixels.get()), size->width, size->height, QImage::Format_RGB32)
        .convertToFormat(QImage::Format_RGB888);
}

// Looks only at the direct children of the root window, which X lists from the bottom of the stack
// to the top.
std::vector<std::uint32_t> VirtualDisplay::find(const std::string& title) const
{
    const auto root = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
    const auto tree = owned(xcb_query_tree_reply(x_, xcb_query_tree(x_, root), nullptr));
    const auto* first = xcb_query_tree_children(tree.get());
    std::vector<std::uint32_t> ids(first, first + xcb_query_tree_children_length(tree.get()));
    std::erase_if(ids, [&](xcb_window_t id) {
        const auto shown = visible_title(x_, id);
        // "Settings" matches "Settings — Name" but not "Settings 2".
        return shown != title && !shown.starts_with(title + " — "); // Qt may add the application's name.
    });
    return ids;
}

std::uint32_t VirtualDisplay::window(const std::string& title) const
{
    std::vector<std::uint32_t> ids;
    if (!wait_until([&] { return !(ids = find(title)).empty(); }))
        throw std::runtime_error(fmt::format("No window is titled '{}'.", title));
    // The last is the topmost of the windows with that title.
    return ids.back();
}

void VirtualDisplay::xdotool(std::vector<std::string> arguments) const
{
    arguments.insert(arguments.begin(), {"env", "DISPLAY=" + name_, "LC_ALL=C.UTF-8", "xdotool"});
    const auto result = run_process(arguments, {.timeout = 60s});
    // A failure is noted against the running test, but the caller carries on.
    EXPECT_EQ(result.exit_code, 0) << result.error;
}

} // namespace brackwood
