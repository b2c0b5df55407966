#pragma once

#include "core_lib/common/text.hpp"
#include "support/virtual_display.hpp"

namespace brackwood {

/// Something on the screen of a running launcher: a widget, or an entry of a list.
struct Sight {
    std::string window; ///< Its window's title.
    std::string kind;   ///< Its Qt class, or "item".
    std::string text;   ///< What it says, or else its tooltip.
    QPoint centre;      ///< On the display.
};

/// A player's eyes and hands on the real program. The eyes are a plugin that only reports what is where; every click
/// goes through the X server.
class Spyglass {
public:
    /// Before the launcher starts.
    Spyglass(const fs::path& work_dir, const VirtualDisplay& display);

    /// What is visible and enabled now, and not behind a modal window.
    std::vector<Sight> look() const;

    /// Waits for the last thing that says `text`, or else holds it, and whose kind ends with `kind`. Throws, naming all
    /// that it did see, when there is none in time.
    Sight find(const std::string& text, std::string_view kind = {}) const;

    void click(const std::string& text, std::string_view kind = {}) const { display_.click(find(text, kind).centre); }

    /// For a start without any plugin.
    void uninstall() const;

private:
    fs::path folder_;
    const VirtualDisplay& display_;
};

} // namespace brackwood
