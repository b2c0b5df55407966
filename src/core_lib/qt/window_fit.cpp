/*
 * Computes a window's size and position from plain rectangles in fit_within, then applies them to
 * a real widget in fit_on_screen.
 */
#include "core_lib/qt/window_fit.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace brackwood {

WindowPlace fit_within(const QRect& room, QSize wanted, QSize minimum, QSize frame)
{
    frame = frame.expandedTo({0, 0}); // QSize() is -1 by -1.
    // The minimum is applied last and so wins over the room. With a room of 1000x700, a frame of
    // 10x30 and a wish for 1200x600, the size is 990x600.
    const QSize size = wanted.boundedTo(room.size() - frame).expandedTo(minimum);
    QRect framed({}, size + frame);
    framed.moveCenter(room.center());
    return {.size = size, .frame_origin = framed.topLeft()};
}

void fit_on_screen(QWidget* window, const QWidget* beside)
{
    const QScreen* screen = beside ? beside->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QWidget* framed = beside ? beside->window() : window;
    const QSize frame = framed->frameGeometry().size() - framed->size();
    const auto place = fit_within(screen->availableGeometry(), window->size(), window->minimumSize(), frame);
    window->resize(place.size);
    // A window's position is that of its frame.
    window->move(place.frame_origin);
}

} // namespace brackwood
