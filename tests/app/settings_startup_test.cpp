/*
 * Starts the settings from files that cannot be used, and checks that the user gets one dialog,
 * the defaults apply and the disk stays as it was. Each case writes its obstacle first, then
 * registers the sections, loads and saves, because a save after a failed load is what could
 * destroy the user's file. The last tests check which folders follow from the settings, the system
 * and the environment.
 */
#include "app/settings_startup.hpp"
#include "support/deep_documents.hpp"
#include "support/dialog_driver.hpp"
#include "support/expect.hpp"
#include "support/test_app.hpp"

namespace brackwood {
namespace {

TEST(SettingsStartup, ReportsAnUnusableFileOnceAndNeverOverwritesIt)
{
    // 59 lies just below the minimum of 60 seconds, and the three faults of the first file come
    // out in another order than they stand in.
    const std::pair<std::string, std::string> cases[]{
        {"game = 1\n[plugins]\nenabled = [3]\n[account]\ntoken_refresh_interval = 59\n[general]\nlanguage = 'en'",
         "\n\nSome settings contain invalid values:\n"
         "- [account] token_refresh_interval: token refresh interval must be at least 60 seconds and at most 1 day\n"
         "- [plugins] enabled.0: must be a string\n"
         "- [game]: must be a table\n\n"},
        {"[general", "\n\nThe settings file contains invalid TOML syntax.\n"},
        // A key that once ended the launcher before any window.
        {deep_key(100'000),
         "\n\nThe settings file contains invalid TOML syntax.\nTables, arrays and keys nested too deeply"},
    };
    for (const auto& [content, summary] : cases) {
        // A new driver for each case, so that the count of dialogs below starts from none.
        DialogDriver dialogs;
        const TempDir folder;
        const auto file = write_file(folder / "settings.toml", content);
        SettingsManager settings(file);
        register_launcher_sections(settings);

        load_settings(settings);
        settings.save();

        ASSERT_EQ(dialogs.shown().size(), 1U);
        EXPECT_EQ(dialogs.last().title, "Settings Error");
        EXPECT_THAT(dialogs.last().details, testing::StartsWith("Settings file: " + file.string() + summary));
        // The first file sets a valid `en`, yet the default is read back: a bad value in one
        // section keeps the whole file from being applied.
        EXPECT_EQ(settings.get<GeneralSettings>().language, "zh-TW");
        EXPECT_EQ(read_file(file), content);
    }
}

TEST(SettingsStartup, AFolderALinkToNothingOrAFileFarTooLargeIsReportedAsUnreadableAndLeftAlone)
{
    const std::function<void(const fs::path&)> obstacles[]{
        [](const fs::path& file) { fs::create_directories(file / "inside"); },
        [](const fs::path& file) { fs::create_symlink(file.parent_path() / "nowhere", file); },
        // Sparse, so that it takes no disk; read whole, it would take 1.5 GB of memory.
        [](const fs::path& file) { fs::resize_file(write_file(file, "[general]\n"), std::uintmax_t{1536} << 20); },
    };
    for (const auto& place : obstacles) {
        DialogDriver dialogs;
        const TempDir folder;
        const auto file = folder / "settings.toml";
        place(file);
        // Names every entry, with the size of a regular file, so that a file added, removed,
        // shortened or replaced by a folder shows up in the comparison.
        const auto entries = [&] {
            std::vector<std::string> names;
            for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
                const auto size = entry.is_regular_file() ? fmt::format(" {}", entry.file_size()) : "";
                names.push_back(fs::relative(entry.path(), folder.path()).string() + size);
            }
            return names;
        };
        const auto before = entries();
        SettingsManager settings(file);
        register_launcher_sections(settings);

        load_settings(settings);
        settings.save();

        ASSERT_EQ(dialogs.shown().size(), 1U);
        EXPECT_THAT(dialogs.last().details, HasSubstr("\n\nThe settings file could not be read.\n"));
        EXPECT_EQ(entries(), before);
        // Writing through the dangling link would have created its target.
        EXPECT_FALSE(path_exists(folder / "nowhere"));
    }
}

TEST(Directories, TheGameDirectoryFollowsTheCompatibilityMode)
{
    TestApp app;
    EXPECT_EQ(app.game_dir(), app.work_dir() / "game");
    // The same app answers differently after this, so the game directory has to be worked out from
    // the current settings.
    app.configure<GeneralSettings>([](auto& general) { general.compatibility_mode = "official-launcher"; });
    EXPECT_EQ(app.game_dir(), home_directory() / ".minecraft");
}

TEST(Directories, EachSystemHasItsOwnPlaces)
{
    const auto home = home_directory();
    // The platform is passed in by name, which lets one machine check the folders of every system
    // listed here.
    const auto official = [](const char* system) { return get_official_launcher_game_dir({.platform_name = system}); };
    {
        // An empty `APPDATA` and a relative `XDG_DATA_HOME` count as not set, and the folder under
        // the home directory is used.
        const ScopedVariable roaming("APPDATA", ""), data("XDG_DATA_HOME", "relative");
        EXPECT_EQ(official("windows"), home / "AppData/Roaming/.minecraft");
        EXPECT_EQ(user_data_dir({.platform_name = "linux"}), home / ".local/share");
    }
    const ScopedVariable roaming("APPDATA", "/roaming"), data("XDG_DATA_HOME", "/data");
    EXPECT_EQ(official("windows"), "/roaming/.minecraft");
    EXPECT_EQ(official("darwin"), home / "Library/Application Support/minecraft");
    EXPECT_EQ(user_data_dir({.platform_name = "linux"}), "/data");
    EXPECT_EQ(error_of([&] { official("haiku"); }), "Unsupported operating system: haiku");
}

} // namespace
} // namespace brackwood
