#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace brackwood {

/// Where a window goes: its own size, and the top left of its frame.
struct WindowPlace {
    QSize size;
    QPoint frame_origin;

    bool operator==(const WindowPlace&) const = default;
};

/// The size that a window wants where `room`, the screen's free area, has it, and otherwise as much as the room holds
/// with the window's `frame` (what the frame adds to its size), but never less than `minimum`; the frame centred on the
/// room.
WindowPlace fit_within(const QRect& room, QSize wanted, QSize minimum, QSize frame = {});

/// Sizes and places a window that is about to be shown by `fit_within` on the screen of `beside`, or the primary one.
/// Before its first show the system has given the window no frame, so the frame of `beside`'s window stands in for it.
void fit_on_screen(QWidget* window, const QWidget* beside = nullptr);

} // namespace brackwood
