/*
 * Checks a window's size and position against a table of screen areas, passing the area, wanted
 * size, minimum and frame to fit_within.
 */
#include "core_lib/qt/window_fit.hpp"
#include "support/expect.hpp"

namespace brackwood {
namespace {

TEST(FitWithin, KeepsTheWantedSizeWhereTheScreenHasRoomAndNeverGrowsPastIt)
{
    const QSize wanted{960, 620};
    const QSize minimum{720, 480};
    struct Case {
        const char* screen;
        QRect room;
        QSize frame;
        WindowPlace expected;
    };
    // The frame is taken off the room before the size is capped, then the whole is centred: 800 -
    // 2 = 798 and 568 - 30 = 538. On the right-hand screen x is 1600 + (1024 - 960) / 2 = 1632.
    // The minimum beats the room, so (640 - 720) / 2 gives -40.
    for (const auto& [screen, room, frame, expected] : {
             Case{"roomy", {0, 0, 1600, 1000}, {}, {{960, 620}, {320, 190}}},
             Case{"small", {0, 0, 800, 600}, {}, {{800, 600}, {0, 0}}},
             Case{"small, with a panel and a title bar", {0, 32, 800, 568}, {2, 30}, {{798, 538}, {0, 32}}},
             Case{"a second one, on the right", {1600, 0, 1024, 768}, {}, {{960, 620}, {1632, 74}}},
             Case{"smaller than its minimum", {0, 0, 640, 400}, {}, {{720, 480}, {-40, -40}}},
         }) {
        EXPECT_EQ(fit_within(room, wanted, minimum, frame), expected) << screen;
    }
}

} // namespace
} // namespace brackwood
