/*
 * Drives a real launcher through two runs on one work directory and checks that the second looks
 * as the first was left. The first run picks a background by clicking texts, then has its bar
 * dragged to the right; both choices must reach the settings file before it is closed. The second
 * run is judged by the colour of single pixels. Launcher and test are separate processes, so files
 * and screenshots are polled rather than read once.
 */
#include "core_lib/common/qstring.hpp"
#include "support/expect.hpp"
#include "support/running_launcher.hpp"
#include "support/spyglass.hpp"

namespace brackwood {
namespace {

constexpr const char* WINDOW = RunningLauncher::WINDOW;
// Compared exactly with QImage::pixel, so the alpha byte must be ff, as an opaque image gives it:
// 0xffc02080 is red 192, green 32, blue 128.
constexpr QRgb BACKGROUND = 0xffc02080;
constexpr QRgb DARK_BAR = 0xff222b29;

class Restart : public testing::Test {
protected:
    bool settings_hold(std::string_view line) const
    {
        return wait_until([&] { return contains_text(read_file(folder / "data/settings.toml"), line); });
    }

    bool window_shows(QPoint position, QRgb colour) const
    {
        return wait_until([&] { return display.screenshot(WINDOW).pixel(position) == colour; });
    }

    TempDir folder;
    VirtualDisplay display;
};

TEST_F(Restart, ComesBackWithTheDraggedBarTheLastPageAndTheChosenBackground)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(BACKGROUND);
    ASSERT_TRUE(picture.save(to_qt(folder / "background.png")));
    write_english_settings(folder.path(), "[page-bar]\nfocus_at_after_restart = true\n[appearance]\ntheme = 'dark'");
    {
        const Spyglass player(folder.path(), display);
        const RunningLauncher launcher({.work_dir = folder.path(), .display = &display});
        for (const char* text :
             {"Settings", "Appearance", "Choose background image", "background.png", "Open", "Launch Profile"})
            player.click(text);
        ASSERT_TRUE(settings_hold("launch_background = \"/"));
        display.drag(WINDOW, {36, 8}, {790, 100});
        ASSERT_TRUE(settings_hold("page_bar_position = \"right\""));
        ASSERT_EQ(launcher.close(), 0);
    }
    // With the chosen file gone, the second run cannot pass by loading the picture from there
    // again.
    fs::remove(folder / "background.png");
    const RunningLauncher launcher({.work_dir = folder.path(), .display = &display});
    EXPECT_TRUE(window_shows({764, 400}, DARK_BAR));
    EXPECT_TRUE(window_shows({400, 250}, BACKGROUND));
    EXPECT_EQ(launcher.close(), 0);
}

} // namespace
} // namespace brackwood
