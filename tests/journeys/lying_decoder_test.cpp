/*
 * Runs the built launcher with a picture decoder that answers falsely, and checks that each answer
 * is refused with its reason while the launcher runs on in bounded memory. The constructor lays
 * out a program folder and a player's folder; the test then writes the decoder for one kind of
 * lie, starts the launcher and clicks through the pages that need the pictures. Refusals are read
 * from the launcher's output, and its memory is sampled while the test waits for them.
 */
#include "core_lib/common/json.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/platform/platform.hpp"
#include "support/expect.hpp"
#include "support/running_launcher.hpp"
#include "support/spyglass.hpp"

#include <QImage>

#include <thread>

namespace brackwood {
namespace {

// More rows than the list shows at once, so the last icons are asked for only after scrolling.
constexpr int PROFILES = 30;

/// A player's folder whose background, theme and profiles' icons all go to the picture decoder, and a copy of the
/// launcher that finds a lying decoder beside itself.
class LyingDecoder : public testing::Test {
protected:
    LyingDecoder()
    {
        fs::create_directories(program.parent_path());
        // The program is copied, so that the false decoder can lie beside it without being put
        // into the build folder.
        fs::copy_file(build_dir() / "brackwood", program);
        // The target is made absolute because a relative one would be resolved from the link's own
        // folder.
        fs::create_directory_symlink(fs::canonical(build_dir() / "resources"), program.parent_path() / "resources");

        // Each larger than the launcher decodes itself.
        const auto picture = [&](const fs::path& path, QRgb colour) {
            // Hands back the path as text, so that a call can stand right where a profile or a
            // setting names its picture.
            fs::create_directories(path.parent_path());
            QImage image(600, 600, QImage::Format_RGB32);
            image.fill(colour);
            EXPECT_TRUE(image.save(to_qt(path), "PNG"));
            return path.string();
        };
        const auto theme = folder / "data/themes/lies";
        fs::create_directories(theme);
        fs::copy_file(build_dir() / "resources/themes/dark/palette.toml", theme / "palette.toml");
        write_file(theme / "theme.toml", "name = 'Lies'\n");
        for (const char* name : {"bar", "button", "label"})
            picture(theme / "styles" / fmt::format("{}.png", name), 0xff3080c0);
        write_file(theme / "styles/toolbar.qss", "QToolBar { background-image: url(bar.png); }\n"
                                                 "QPushButton { background-image: url(button.png); }\n"
                                                 "QLabel { background-image: url(label.png); }\n");
        auto profiles = Json::object();
        for (int index = 1; index <= PROFILES; ++index) {
            // Two digits keep the keys in numerical order when sorted as text, p02 before p10. The
            // index is added to the colour's blue byte, 0x41 for the first icon and 0x5e for the
            // thirtieth, so no two icon files are alike.
            profiles[fmt::format("p{:02}", index)] = {
                {"name", fmt::format("Profile {}", index)},
                {"lastVersionId", "1.21"},
                {"type", "custom"},
                {"icon", picture(folder / "icons" / fmt::format("{}.png", index), 0xff20a040 + index)}};
        }
        write_file(folder / "launcher_profiles.json", Json{{"profiles", profiles}}.dump(2));
        write_english_settings(folder.path(), fmt::format("[appearance]\ntheme = 'lies'\nlaunch_background = '{}'\n"
                                                          "[account]\ncredentials_save_method = 'file'\n",
                                                          picture(folder / "background.png", 0xffc02080)));
    }

    void lie(const std::string& how) const
    {
        // Drops whatever arguments the launcher passes and hands on only the kind of lie. With
        // `exec` no shell stays between the launcher and the decoder. A second call replaces the
        // script of the first.
        write_file(program.parent_path() / "brackwood-picture",
                   fmt::format("#!/bin/sh\nexec '{}' {}\n", (build_dir() / "lying_decoder").string(), how));
        fs::permissions(program.parent_path() / "brackwood-picture", fs::perms::owner_all);
    }

    TempDir folder;
    // Built from `folder`, so it has to be declared after it.
    fs::path program = folder / "program/brackwood";
    VirtualDisplay display;
};

TEST_F(LyingDecoder, CannotMakeTheLauncherTakeWhatItAnswersForTheBackgroundTheThemeOrTheProfiles)
{
    // The first text is the decoder's argument, the second the reason that the launcher must give
    // for refusing.
    const std::pair<std::string, std::string> lies[] = {
        {"form", "The picture's decoder handed back a picture in a form that it never writes."},
        {"size", "The picture's decoder handed back a picture larger than the one asked for."},
    };
    for (const auto& [how, reason] : lies) {
        SCOPED_TRACE(how);
        lie(how);
        const Spyglass screen(folder.path(), display);
        const RunningLauncher launcher({.work_dir = folder.path(), .display = &display, .program = program});
        std::uint64_t peak = 0;
        const auto refused = [&, &reason = reason](const std::string& picture) {
            return contains_text(launcher.output(), fmt::format("answer for {} is refused: {}", picture, reason));
        };
        // Gives up after 60 s without failing; the expectations at the end tell what never came. A
        // reading that fails counts as 0 and leaves the peak as it was.
        const auto watch_until = [&](const std::function<bool()>& done) {
            const auto deadline = std::chrono::steady_clock::now() + 60s;
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                peak = std::max(peak, resident_memory(launcher.process().pid()).value_or(0));
                std::this_thread::sleep_for(20ms);
            }
        };
        // Counts pictures and not messages, so an icon refused twice still counts once.
        const auto icons_refused = [&] {
            int count = 0;
            for (int index = 1; index <= PROFILES; ++index)
                count += refused((folder / fmt::format("icons/{}.png", index)).string()) ? 1 : 0;
            return count;
        };
        screen.click("Launch Profile", "PageButton");
        watch_until([&] { return refused((folder / "background.png").string()); });
        screen.click("Manage Profiles", "PageButton");
        // Waits for a first batch only, since the rest needs the scrolling below.
        watch_until([&] { return icons_refused() >= 8; });
        // Those further down the list are asked for as they come into sight.
        display.scroll(screen.find("Profile 1", "ElidedLabel").centre, 40);
        watch_until([&] { return icons_refused() == PROFILES; });

        for (const auto& picture : {"background.png", "data/themes/lies/styles/bar.png",
                                    "data/themes/lies/styles/button.png", "data/themes/lies/styles/label.png"})
            EXPECT_TRUE(refused((folder / picture).string())) << picture;
        EXPECT_EQ(icons_refused(), PROFILES);
        // AddressSanitizer's shadow and the freed memory that it keeps aside take the same launcher to some 600 MiB;
        // what a lie would cost is gigabytes either way.
        EXPECT_LT(peak, ADDRESS_SANITIZED ? 1024U << 20 : 200U << 20);
        // The launcher must still be running after all the refusals.
        EXPECT_FALSE(launcher.process().poll());
    }
}

} // namespace
} // namespace brackwood
