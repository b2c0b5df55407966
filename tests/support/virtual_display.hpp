#pragma once

#include "core_lib/platform/child_process.hpp"

#include <QImage>
#include <QRect>
#include <xcb/xcb.h>

struct xcb_connection_t;

namespace brackwood {

xcb_atom_t x_atom(xcb_connection_t* x, std::string_view name);

/// An X server of the test's own, with the test as its player. Windows are found by their exact title, and whatever
/// acts on one first waits for it and throws when it never appears.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// The value for DISPLAY.
    const std::string& name() const { return name_; }

    /// How many windows with that title are on the screen now.
    std::size_t count(const std::string& title) const { return find(title).size(); }
    [[nodiscard]] bool wait_for(const std::string& title) const;

    /// As by the button in its title bar.
    void close(const std::string& title) const;
    void click(QPoint on_display) const;
    /// Positions are relative to the window.
    void click(const std::string& title, QPoint position) const;
    void drag(const std::string& title, QPoint from, QPoint to) const;
    /// Turns the wheel under the pointer there, by notches: down when positive.
    void scroll(QPoint on_display, int notches) const;
    /// A key in xdotool's notation, such as "Return" or "ctrl+a".
    void press(const std::string& title, const std::string& key) const;
    void type(const std::string& title, const std::string& text) const;
    QImage screenshot(const std::string& title) const;

private:
    std::vector<std::uint32_t> find(const std::string& title) const;
    std::uint32_t window(const std::string& title) const;
    void xdotool(std::vector<std::string> arguments) const;

    std::shared_ptr<Process> server_;
    std::string name_;
    xcb_connection_t* x_ = nullptr;
};

} // namespace brackwood
