/*
 * Runs plugins in the built launcher and checks what they add, what they change and what is left
 * once they are disabled, reloaded or broken. `add_plugin` writes a plugin and notes its id;
 * `start` puts the noted ids into the settings, so a plugin is added before it. `restart` takes
 * the folder as the last run left it. Results are read from the screen, the launcher's output, the
 * settings file and the game's report. Recipes come straight from docs/plugins.md, and the last
 * test compares the guide with the calls in this source.
 */
#include "core_lib/game/profile.hpp"
#include "support/deep_documents.hpp"
#include "support/playable_game.hpp"
#include "support/python_session.hpp"
#include "support/running_launcher.hpp"
#include "support/spyglass.hpp"

#include <regex>
#include <set>
#include <thread>

namespace brackwood {
namespace {

constexpr const char* LOG_WINDOW = "Minecraft Log - Survival (1.21)";

// `piece` must not be empty, as its length is the divisor.
std::size_t occurrences(const std::string& text, std::string_view piece)
{
    // Removing the piece shortens the text by its length for each occurrence: "aXXbXX" without
    // "XX" has 2 characters instead of 6, and 4 / 2 gives 2.
    return (text.size() - replace_all(text, piece, "").size()) / piece.size();
}

/// The block of docs/plugins.md after the line that names `file`, as in "`plugins/visits/main.py`:".
std::string recipe(const std::string& file)
{
    const auto text = read_file(source_dir() / "docs/plugins.md");
    // The caption has to fill a line of its own, so a file that is merely mentioned in a sentence
    // is not taken for a recipe.
    const auto caption = text.find("\n`" + file + "`:\n");
    if (caption == std::string::npos)
        throw std::runtime_error("docs/plugins.md has no recipe " + file);
    // Skips the rest of the fence's line, where the language may stand, and takes all up to the
    // next fence. A block with the one line `x = 1` gives that line with its line break.
    const auto start = text.find('\n', text.find("```", caption)) + 1;
    return text.substr(start, text.find("```", start) - start);
}

/// The real program, signed in and with the one profile "Survival".
class PluginJourney : public testing::Test {
protected:
    // Plugins are enabled as group and id, "test:visits" for example, while their folder bears the
    // id alone. The id is also the name that the dialog shows, which `disable_plugin` looks for.
    void add_plugin(const std::string& id, std::string_view source)
    {
        write_plugin(work_dir / "plugins", id, source, fmt::format("name = '{}'", id));
        enabled.push_back("test:" + id);
    }

    // Writes everything anew, settings included. A test that wants to see what the last run stored
    // calls `restart` instead.
    void start(const std::string& more_settings = {})
    {
        // With the manifest in place, a launch does not stop to ask for it.
        write_file(work_dir / "game" / version.manifest.path, version.manifest.content);
        write_accounts_file(work_dir);
        auto profiles = profile_document::get_profile_sample();
        profile_document::create_profile(profiles,
                                         {.version_id = "1.21", .version_type = "release", .name = "Survival"});
        profile_document::create_or_save_profile_file(profiles, work_dir / "launcher_profiles.json");
        // A JSON list of strings on one line is also a TOML array, so `enabled` can be written as
        // it is. `more_settings` comes after the `[plugins]` keys and has to begin with a table
        // header, or its keys would fall into that table.
        write_english_settings(work_dir, fmt::format("[account]\ncredentials_save_method = 'file'\n"
                                                     "[plugins]\nis_plugin_warning_shown = true\nenabled = {}\n{}",
                                                     dump_json(enabled, -1), more_settings));
        restart();
    }

    // `emplace` destroys the launcher held so far before it builds the next, so two never run on
    // the folder.
    void restart() { launcher.emplace(LauncherSetup{.work_dir = work_dir, .display = &display}); }

    void open_plugins_dialog() const
    {
        spyglass.click("Settings", "PageButton");
        spyglass.click("Browse installed plugins");
    }

    void disable_plugin(const std::string& name) const
    {
        open_plugins_dialog();
        // The list shows more below the name, so the line break ends it and keeps out a plugin
        // whose name only begins alike.
        spyglass.click(name + "\n", "item");
        spyglass.click("Disable plugin");
        // The button's new text shows that the plugin has been disabled; only then is the dialog
        // closed.
        spyglass.find("Enable plugin");
        spyglass.click("Close", "QPushButton");
    }

    void press_launch() const
    {
        spyglass.click("Launch Profile", "PageButton");
        spyglass.click("Launch", "QPushButton");
    }

    // Looks once and does not wait, unlike `find`. A check that something is absent means little
    // unless the page in question has been waited for first.
    bool sees(const std::string& text) const
    {
        return std::ranges::any_of(spyglass.look(),
                                   [&](const Sight& sight) { return contains_text(sight.text, text); });
    }

    GameServices services;
    // Published while the fixture is being built, which needs `services` to be declared before it.
    const PublishedVersion version = services.publish({.id = "1.21"});
    TempDir folder;
    fs::path work_dir = folder / "work 遊戲";
    VirtualDisplay display;
    Spyglass spyglass{work_dir, display};
    std::vector<std::string> enabled;
    // The last member, so it is destroyed before the display and the folder that the launcher
    // uses.
    std::optional<RunningLauncher> launcher;
};

TEST_F(PluginJourney, TheDocumentedExampleIsEnabledInTheDialogAndRemembered)
{
    start("[page-bar]\nfocus_at_after_restart = true\n");
    open_plugins_dialog();
    spyglass.find("1 of 1 plugins");
    // The launcher is already running, so only "Reload plugins" can make it notice these files.
    write_file(work_dir / "plugins/hello/plugin.toml", recipe("plugins/hello/plugin.toml"));
    write_file(work_dir / "plugins/hello/main.py", recipe("plugins/hello/main.py"));
    spyglass.click("Reload plugins");
    spyglass.click("Hello\n", "item");
    spyglass.find("Adds a page that counts your profiles.");
    spyglass.click("Enable plugin");
    spyglass.click("Close", "QPushButton");
    spyglass.click("Hello", "PageButton");
    spyglass.find("Count my profiles");
    ASSERT_EQ(launcher->close(), 0);

    // The clean-up at quit removed the page, but it is still the last one that was open.
    restart();
    // The page is not clicked first: its button has to be on the screen because the launcher
    // reopened the page.
    spyglass.click("Count my profiles");
    spyglass.find("Profiles: 1");
    EXPECT_EQ(launcher->close(), 0);
}

TEST_F(PluginJourney, APluginsOwnWidgetsAnswerClicksUntilItIsDisabled)
{
    // The widgets change their own text when clicked, which proves that the Python handler ran.
    // The plugin drops its name for the tab and collects the garbage at once, so a tab that the
    // launcher did not keep alive would be gone before the first click.
    add_plugin("widgets", R"py(
        import gc
        from PyQt6.QtWidgets import QLabel, QPlainTextEdit, QScrollArea

        class Clickable(QLabel):
            def mousePressEvent(self, event): self.setText(self.text().replace("Own", "Clicked"))

        class Viewer(QPlainTextEdit):
            def set_log_entries(self, lines): self.setPlainText("Own viewer")
            def append_log_entry(self, kind, message): self.appendPlainText(f"<{kind}>")
            def mousePressEvent(self, event): self.appendPlainText("Clicked viewer")

        def setup(context):
            def add(service, *arguments): context.on_cleanup(context.get_api(service)(*arguments))
            tab = QScrollArea(widgetResizable=True)
            tab.setWidget(Clickable("Own tab"))
            add("launcher.window.add_page", "own", "Extra", Clickable("Own page"))
            add("launcher.window.replace_homepage", Clickable("Own home"))
            add("launcher.manage_profile_page.add_page", "Notes", tab)
            add("launcher.manage_profile_page.add_action", "Own action", lambda: context.logger.info("Clicked action"))
            context.override_api("launcher.process_log.create_widget", Viewer)
            context.override_api("launcher.process_log.output", lambda window, source, text: [("own", text or "")])
            del tab
            gc.collect()
    )py");
    start();
    spyglass.click("Own home");
    spyglass.find("Clicked home");
    spyglass.click("Extra", "PageButton");
    spyglass.click("Own page");
    spyglass.find("Clicked page");
    spyglass.click("Manage Profiles", "PageButton");
    // The buttons of plugins stand below the form, which the editor shows in full only once it is scrolled.
    display.scroll(spyglass.find("Java arguments", "QLabel").centre, 10);
    spyglass.click("Own action");
    EXPECT_TRUE(launcher->wait_for_output("plugins.test.widgets:INFO: Clicked action"));
    spyglass.click("Notes", "item");
    spyglass.click("Own tab");
    spyglass.find("Clicked tab");
    press_launch();
    // The overridden output gives each piece the kind "own", and the plugin's viewer appends the
    // kind in angle brackets. This text therefore shows that both overrides work together.
    spyglass.click("<own>", "Viewer");
    spyglass.find("Clicked viewer");
    display.close(LOG_WINDOW);

    disable_plugin("widgets");
    spyglass.click("Home", "PageButton");
    // The launcher's own home page has to be back in place of the plugin's.
    spyglass.find("Current version");
    spyglass.click("Manage Profiles", "PageButton");
    // Part of the launcher's own page; once it is there, the absence of the plugin's texts means
    // something.
    spyglass.find("Open Profile Folder");
    for (const auto* text : {"Extra", "Notes", "Own action"})
        EXPECT_FALSE(sees(text)) << text;
    press_launch();
    ASSERT_TRUE(display.wait_for(LOG_WINDOW));
    // The launch now has to open the launcher's own viewer.
    EXPECT_FALSE(sees("Own viewer"));
    display.close(LOG_WINDOW);
    EXPECT_EQ(launcher->close(), 0);
}

TEST_F(PluginJourney, AWrapOfSaveFiresWhenTheLauncherSavesUntilItIsDisabled)
{
    add_plugin("announce", recipe("plugins/announce/main.py"));
    start();
    spyglass.click("Manage Profiles", "PageButton");
    // Opening a page makes the launcher save its settings, and the wrap has to see that save,
    // which no plugin asked for.
    EXPECT_TRUE(launcher->wait_for_output("Saving, on the page launcher.pagebutton.manage_profile"));
    EXPECT_TRUE(wait_until([&] {
        return contains_text(read_file(work_dir / "data/settings.toml"), "launcher.pagebutton.manage_profile");
    }));

    disable_plugin("announce");
    spyglass.click("Home", "PageButton");
    spyglass.find("Current version");
    EXPECT_EQ(launcher->close(), 0);
    // The launcher still saves after the plugin is disabled, so the missing announcement below is
    // due to the wrap being gone and not to a save that never happened.
    EXPECT_THAT(read_file(work_dir / "data/settings.toml"), HasSubstr("launcher.pagebutton.home"));
    EXPECT_THAT(launcher->output(), Not(HasSubstr("Saving, on the page launcher.pagebutton.home")));
}

TEST_F(PluginJourney, EachFailureIsReportedOnceAndTheOtherPluginsRunOn)
{
    add_plugin("manifest", "def setup(context): pass");
    // Replaces the manifest by a key without a value, which is not valid TOML.
    write_file(work_dir / "plugins/manifest/plugin.toml", "group = ");
    add_plugin("deep", "def setup(context): pass");
    // 100,000 levels could exhaust the stack of a parser that calls itself for each one. The path
    // is kept to show later that the refused file was not rewritten.
    const auto deep_manifest = write_file(work_dir / "plugins/deep/plugin.toml", deep_key(100'000));
    add_plugin("syntax", "def setup(context:");
    // `sys.exit` raises an exception, here while the module is being imported. It must count as
    // this plugin's failure and not end the launcher.
    add_plugin("exits", "import sys\ndef setup(context): pass\nsys.exit('at the top')");
    add_plugin("untidy", "def setup(context): context.on_cleanup(lambda: 1 / 0)");
    // The plugin that works throughout: its button must stand on the home page despite the others,
    // and its clean-up must run although that of "untidy" fails.
    add_plugin("sound", R"py(
        import sys
        from PyQt6.QtWidgets import QPushButton
        def setup(context):
            button = QPushButton("Leave", clicked=lambda: sys.exit("in a slot"))
            context.on_cleanup(context.get_api("launcher.window.replace_homepage")(button))
            context.on_cleanup(lambda: context.logger.info("Tidied"))
    )py");
    start();
    // Four plugins fail at the start: "manifest", "deep", "syntax" and "exits". "untidy" fails
    // only when it is cleaned up at quit, and so brings no box here.
    for (int box = 0; box < 4; ++box) {
        const auto message = spyglass.find("Failed to ").text;
        spyglass.click("OK");
        // The next search would find the same box again if it began before this one had gone.
        ASSERT_TRUE(wait_until([&] { return !sees(message); }));
    }
    spyglass.click("Leave");
    EXPECT_TRUE(launcher->wait_for_output("SystemExit: in a slot"));
    // Neither the exception in the slot nor the failing clean-up may change the exit code.
    EXPECT_EQ(launcher->close(), 0);

    EXPECT_EQ(read_file(deep_manifest), deep_key(100'000));
    for (const auto* report :
         {"manifest/plugin.toml\n", "deep/plugin.toml\nTables, arrays and keys nested too deeply",
          "syntax/plugin.toml\nFailed to check if function", "Failed to initialize plugin entry: exits\nat the top",
          "Failed to clean up plugin: untidy\ndivision by zero", "Tidied"})
        EXPECT_EQ(occurrences(launcher->output(), report), 1) << report;
}

TEST_F(PluginJourney, ASectionThatTheNextStartWouldRefuseIsNotSavedAndThePlayersSettingsStay)
{
    // The list holds 100,001 names, just over the 100,000 values named in the message. The plugin
    // saves from its own `setup`, so the refusal comes at every start.
    add_plugin("hoard", R"py(
        from manager.settings_models import WarnExtraModel

        class HoardSettings(WarnExtraModel):
            names: list[str] = []

        def setup(context):
            settings = context.get_instance("settings_manager")
            settings.register("hoard", HoardSettings, replace=True)
            settings.set("hoard", HoardSettings(names=["x"] * 100_001))
            settings.save()
    )py");
    start();
    const auto settings_file = work_dir / "data/settings.toml";
    // Both runs must leave the file with exactly this text.
    const auto stored = read_file(settings_file);
    // The second round starts from what the first one left. No "Settings Error" there shows that
    // the file can still be read.
    for (int start = 0; start < 2; ++start) {
        const auto message = spyglass.find("Failed to ").text;
        EXPECT_THAT(message, HasSubstr("settings section 'hoard' cannot be saved: More than 100000 values"));
        spyglass.click("OK");
        ASSERT_TRUE(wait_until([&] { return !sees(message); }));
        EXPECT_FALSE(sees("Settings Error"));
        spyglass.find("Launch Profile");
        EXPECT_EQ(launcher->close(), 0);
        EXPECT_EQ(read_file(settings_file), stored);
        if (start == 0)
            restart();
    }
}

TEST_F(PluginJourney, ReloadingManyTimesLeavesNothingBehind)
{
    // `pages` hangs on `builtins`, so it outlives the reloading of the module. Each `setup` adds
    // weak references, which keep nothing alive, and asks for a reload until there are 30 pages:
    // 30 setups and 29 reloads. `finish` then carries out Qt's postponed deletions, collects the
    // garbage and counts what still lives.
    add_plugin("busy", R"py(
        import builtins, gc, weakref
        from PyQt6.QtCore import QTimer
        from PyQt6.QtWidgets import QApplication, QLabel, QScrollArea

        class Page(QLabel): pass

        pages = vars(builtins).setdefault("pages", [])

        def setup(context):
            global kept
            kept = context
            page = Page()
            pages.append((weakref.ref(page), weakref.ref(context)))
            context.on_cleanup(context.get_api("launcher.window.add_page")("busy", "Busy", page))
            context.on_cleanup(context.get_api("launcher.manage_profile_page.add_page")("Busy", QScrollArea()))
            context.on_cleanup(context.get_api("launcher.manage_profile_page.subscribe_profile")(lambda detail: page))
            context.override_api("launcher.game.launch", print)
            context.patch.wrap("main_window", "set_current_page", lambda original, *a, **k: original(*a, **k))
            reload = context.get_instance("plugin_manager.signals").reload_plugins.emit
            QTimer.singleShot(0, reload if len(pages) < 30 else finish)

        def finish():
            QApplication.sendPostedEvents(None, 52)  # DeferredDelete
            gc.collect(), gc.collect()
            print("Alive:", sum(page() is not None for page, _ in pages), sum(context() is not None for _, context in pages))
            QApplication.quit()
    )py");
    spyglass.uninstall();
    start();
    EXPECT_EQ(launcher->wait_for_exit(), 0);
    // Only the page and the context of the thirtieth setup may be left, as that plugin is still
    // enabled.
    EXPECT_THAT(launcher->output(), testing::AllOf(HasSubstr("Alive: 1 1"), Not(HasSubstr("ERROR"))));
}

TEST_F(PluginJourney, APluginsThreadDoesNotHoldUpOrUpsetQuitting)
{
    // The thread is no daemon and its loop has no end. Python normally waits for such threads
    // before it exits, so the launcher would hang if it simply did the same.
    add_plugin("restless", R"py(
        import atexit, threading
        def setup(context):
            def poll():
                while True: context.get_api("launcher.settings.get")("game")
            threading.Thread(target=poll).start()
            atexit.register(print, "Exit handler ran")
    )py");
    start();
    // The window has to be up before quitting is tried, so that the thread is already at work.
    spyglass.find("Current version");
    EXPECT_EQ(launcher->close(), 0);
    // Exit handlers have to run all the same, although the thread never finishes.
    EXPECT_THAT(launcher->output(), HasSubstr("Exit handler ran"));
}

TEST_F(PluginJourney, WithoutAPluginFolderTheInterpreterNeverStarts)
{
    const auto has_loaded_pyqt = [&] {
        // A page change is answered only once the plugins have been loaded and the event loop runs.
        EXPECT_TRUE(wait_until([&] {
            // The click is repeated until the settings name a page, since one that comes before
            // the window is ready has no effect.
            display.click(RunningLauncher::WINDOW, {20, 30});
            return contains_text(read_file(work_dir / "data/settings.toml"), "launcher.pagebutton.");
        }));
        // The kernel lists here each library that the process has mapped. PyQt6 among them shows
        // that the interpreter has been started and used.
        return contains_text(read_file(fmt::format("/proc/{}/maps", launcher->process().pid())), "PyQt6");
    };
    start();
    // The first run proves that the check can find PyQt6 at all; otherwise its absence in the
    // second would say nothing.
    EXPECT_TRUE(has_loaded_pyqt());
    ASSERT_EQ(launcher->close(), 0);

    spyglass.uninstall();
    // Also wipes the page that the first run stored, which would end the wait above before the
    // second launcher had answered.
    write_english_settings(work_dir, "[account]\ncredentials_save_method = 'file'\n");
    restart();
    EXPECT_FALSE(has_loaded_pyqt());
    EXPECT_EQ(launcher->close(), 0);
}

TEST_F(PluginJourney, EveryServiceAnswers)
{
    add_plugin("services", read_file(source_dir() / "tests/journeys/every_service.py"));
    write_file(work_dir / "chosen.txt", "");
    start();
    // The plugin ends the launcher itself once it has gone through the services, so nothing is
    // closed here.
    EXPECT_EQ(launcher->wait_for_exit(), 0);
    // Both totals are fixed, so they have to be brought up to date when a service or a name is
    // added.
    EXPECT_THAT(launcher->output(),
                testing::AllOf(HasSubstr("Called 39 of 39 services."), HasSubstr("Found 280 names.")));

    const auto guide = read_file(source_dir() / "docs/plugins.md");
    // The plugin leaves the names in this file, separated by blanks. With the backticks around it,
    // a name is not satisfied by a longer one that merely begins with it.
    for (const auto& name : split(read_file(work_dir / "services.txt"), ' '))
        EXPECT_THAT(guide, HasSubstr('`' + name + '`'));
}

/// A plugin of the guide's recipes, taken through every change that a player can make to it.
class Recipe : public PluginJourney {
protected:
    // The id gives the recipe's file: "visits" stands for `plugins/visits/main.py`. Callers must
    // write the id as a literal, because the last test finds the recipes by searching this source
    // for such calls.
    void add_recipe(const std::string& id) { add_plugin(id, recipe(fmt::format("plugins/{}/main.py", id))); }

    /// Starts with the plugin enabled, then disables it, enables it, reloads the plugins and restarts the launcher.
    /// `check` looks after each, and is told whether the plugin is on.
    void take_through_every_change(const std::string& id, const std::function<void(bool)>& check,
                                   const std::string& more_settings = {})
    {
        // `after` is the button that stands there once the change is done. After a reload it is
        // "Disable plugin" again, which shows that the plugin has stayed enabled.
        const auto change = [&](const char* button, const char* after) {
            open_plugins_dialog();
            spyglass.click(id + "\n", "item");
            spyglass.click(button);
            spyglass.find(after);
            spyglass.click("Close", "QPushButton");
        };
        // `check` is called five times in all, with true, false, true, true and true.
        start(more_settings);
        check(true);
        change("Disable plugin", "Enable plugin");
        check(false);
        change("Enable plugin", "Disable plugin");
        check(true);
        change("Reload plugins", "Disable plugin");
        check(true);
        ASSERT_EQ(launcher->close(), 0);
        // Nothing is written anew here, so the plugin has to be enabled by what the launcher
        // itself remembered.
        restart();
        check(true);
        EXPECT_EQ(launcher->close(), 0);
    }
};

TEST_F(Recipe, ASectionOfThePluginsOwnKeepsThePlayersValues)
{
    add_recipe("visits");
    const std::string stored = "[visits]\ngreeting = \"Hoi\"\nvisits = ";
    // One less than the first visit expected. The four calls with the plugin on expect 42, 43, 44
    // and 45; the one with it off finds 42 unchanged.
    int visits = 41;
    take_through_every_change(
        "visits",
        [&](bool enabled) {
            visits += enabled ? 1 : 0;
            if (enabled)
                EXPECT_TRUE(launcher->wait_for_output(fmt::format("Hoi: visit {}", visits)));
            // The number comes last in the searched text, so greeting and count are checked
            // together, also while the plugin is off and the section has no owner.
            EXPECT_THAT(read_file(work_dir / "data/settings.toml"), HasSubstr(stored + std::to_string(visits)));
        },
        stored + "41\n");
    EXPECT_THAT(launcher->output(), Not(HasSubstr("Failed to")));
    // The map, kept as one text, holds the first visit that saw the one profile.
    const auto profile_id = read_json_file(work_dir / "launcher_profiles.json")["profiles"].begin().key();
    // The doubled braces are `fmt`'s way of writing single ones, and the backslashes are part of
    // the file. For a profile "abc" the line reads `first_seen = "{\"abc\": 42}"`, and later
    // visits must not raise the 42.
    EXPECT_THAT(read_file(work_dir / "data/settings.toml"),
                HasSubstr(fmt::format(R"(first_seen = "{{\"{}\": 42}}")", profile_id)));
}

TEST_F(Recipe, AnOverrideThatCallsTheLaunchersOwnOutputSeesEachLineOnce)
{
    add_recipe("stamps");
    // Matches only a line that consists of a time and the word, such as "12:34:56 ready".
    const std::regex stamped(R"((^|\n)\d\d:\d\d:\d\d ready\n)");
    take_through_every_change("stamps", [&](bool enabled) {
        press_launch();
        // The line about the exit code comes after the game's own output, so the log is complete
        // by now.
        const auto log = spyglass.find("Process exited with code 0.", "QPlainTextEdit").text;
        display.close(LOG_WINDOW);
        // Holds with the plugin on and off: the override must neither double the line nor swallow
        // it.
        EXPECT_EQ(occurrences(log, "ready\n"), 1) << log;
        // Compared with `enabled`, so a stamp that stays after disabling fails as surely as one
        // that is missing.
        EXPECT_EQ(std::regex_search(log, stamped), enabled) << log;
    });
}

TEST_F(Recipe, AButtonOnThePageBarGoesWithThePluginAndComesBackWithIt)
{
    add_recipe("names");
    take_through_every_change("names", [&](bool enabled) {
        // Waits for the page bar, as the check also runs right after a start. Without this, the
        // absence below could just mean that the window is not up yet.
        spyglass.find("Launch Profile", "PageButton");
        if (!enabled) {
            EXPECT_FALSE(sees("Profile names"));
            return;
        }
        spyglass.click("Profile names");
        spyglass.find("[test:names] Survival");
        spyglass.click("OK");
    });
}

TEST_F(Recipe, AThreadsResultReachesThePageThroughASignalInThePlayersLanguage)
{
    add_recipe("sizes");
    // 3 << 20 is 3,145,728 bytes, exactly 3.0 MiB. The other files in the game folder have to be
    // too small to change the first decimal.
    write_file(work_dir / "game/saves/World/level.dat", std::string(3 << 20, 'w'));
    take_through_every_change("sizes", [&](bool enabled) {
        spyglass.find("Launch Profile", "PageButton");
        if (!enabled) {
            EXPECT_FALSE(sees("Folder size"));
            return;
        }
        spyglass.click("Folder size", "PageButton");
        spyglass.click("Measure the game folder");
        spyglass.find("files, 3.0 MiB");
    });

    const auto settings = work_dir / "data/settings.toml";
    // Changed while no launcher runs, and followed by `restart`, because `start` would write the
    // English settings again.
    write_file(settings, replace_all(read_file(settings), R"(language = "en")", R"(language = "zh-TW")"));
    restart();
    spyglass.click("資料夾大小", "PageButton");
    spyglass.click("計算遊戲資料夾");
    spyglass.find("個檔案，共 3.0 MiB");
    EXPECT_EQ(launcher->close(), 0);
}

TEST_F(Recipe, ADownloadOfThePluginsOwnLandsInItsFolderAtEachEnable)
{
    add_recipe("versions");
    // A plugin's data lies under its group and id, apart from its code in the plugins folder.
    const auto saved = work_dir / "data/plugins/test/versions/version_manifest_v2.json";
    take_through_every_change("versions", [&](bool enabled) {
        spyglass.find("Launch Profile", "PageButton");
        if (!enabled) {
            // The file was removed at the end of the previous check, so it could be here only if
            // the disabled plugin had fetched it again.
            EXPECT_FALSE(path_exists(saved));
            return;
        }
        ASSERT_TRUE(wait_until([&] { return path_exists(saved); }));
        EXPECT_TRUE(launcher->wait_for_output("plugins.test.versions:INFO: Saved version_manifest_v2.json"));
        // Compared as parsed documents, so the spacing of the saved file does not matter.
        EXPECT_EQ(parse_json(read_file(saved)), services.vendor.root_manifest());
        // Makes the next enable prove itself with a download of its own.
        fs::remove(saved);
    });
    EXPECT_THAT(launcher->output(), Not(HasSubstr("ERROR")));
}

TEST_F(Recipe, ALaunchPatchHandsOnAChangedCopyOfTheFrozenProfile)
{
    add_recipe("memory");
    const auto game_dir = work_dir / "game";
    take_through_every_change("memory", [&](bool enabled) {
        press_launch();
        spyglass.find("Process exited with code 0.", "QPlainTextEdit");
        display.close(LOG_WINDOW);
        const auto report = GameReport::await(game_dir);
        // The next launch writes to the same place, and waiting for its report would end at once
        // on this old one.
        fs::remove(GameReport::file_in(game_dir));
        // Exactly one with the plugin on: a patch applied twice after a reload would show as two.
        EXPECT_EQ(std::ranges::count(report.jvm, "-Xmx2G"), enabled ? 1 : 0);
    });
    // The changed copy is for the launch alone; the stored profile must never see the added
    // memory.
    EXPECT_THAT(read_file(work_dir / "launcher_profiles.json"), Not(HasSubstr("Xmx")));
    EXPECT_THAT(launcher->output(), Not(HasSubstr("Error")));
}

TEST_F(Recipe, AStyleSheetOverEveryPageHoldsWhileThePluginIsEnabledAndGivesTheThemeBack)
{
    add_recipe("outline");
    // The application's sheet shows nowhere on the screen, so a plugin of the test's writes it out.
    add_plugin("witness", R"py(
        from PyQt6.QtCore import QTimer

        def setup(context):
            app = context.get_instance("main_window.app")
            timer = QTimer(app)
            timer.timeout.connect(lambda: (context.data_dir / "sheet.qss").write_text(app.styleSheet()))
            timer.start(50)
            context.on_cleanup(timer.deleteLater)
    )py");
    const auto written = work_dir / "data/plugins/test/witness/sheet.qss";
    // Has to agree to the letter with the rule in the guide's recipe.
    const std::string outline = "QPushButton:focus { border: 2px solid palette(highlight); }";
    take_through_every_change("outline", [&](bool enabled) {
        // The witness writes the sheet again within some 50 ms, so what is read next is from after
        // the change.
        fs::remove(written);
        EXPECT_TRUE(wait_until([&] {
            const auto sheet = is_file(written) ? read_file(written) : "";
            // The title's rule belongs to the theme and must be there in both states. Disabling
            // the plugin may take away its outline and nothing more.
            return contains_text(sheet, R"(QLabel[role="title"])") && contains_text(sheet, outline) == enabled;
        })) << (is_file(written) ? read_file(written) : "");
    });
}

TEST_F(Recipe, AStyleSheetOverEveryPageAndAWidgetsOwnOutlastAThemesLatePhoto)
{
    // A photo so large that the decoder hands it over only after the window shows, behind the page bar.
    const QColor green(40, 160, 80);
    const auto theme = work_dir / "data/themes/photo";
    write_file(theme / "theme.toml", "name = 'Photo'");
    write_file(theme / "palette.toml", read_file(source_dir() / "resources/themes/dark/palette.toml"));
    // The launcher's own sheets with one rule added, so the photo is the only thing new about
    // them.
    for (const auto* sheet : {"main.qss", "toolbar.qss"})
        write_file(theme / "styles" / sheet, read_file(source_dir() / "resources/styles" / sheet) +
                                                 "\nQToolBar { background-image: url(photo.png); }\n");
    // At 4 bytes for each pixel, 8000 by 6000 make 192 MB once decoded.
    QImage photo(8000, 6000, QImage::Format_RGB32);
    photo.fill(green);
    ASSERT_TRUE(photo.save(to_qt(theme / "styles/photo.png")));

    add_recipe("outline");
    // Writes out what stands once its widget's own sheet has been set over the theme's, and the copy's name.
    add_plugin("witness", R"py(
        import re
        from PyQt6.QtCore import QTimer
        from PyQt6.QtGui import QImage
        from PyQt6.QtWidgets import QLabel

        def setup(context):
            app = context.get_instance("main_window.app")
            label = QLabel("own")
            app.apply_qss("toolbar.qss", label.setStyleSheet)
            label.setStyleSheet("QLabel { color: red; }")
            handed = []
            app.apply_qss("toolbar.qss", handed.append)
            copy = re.search(r'url\("([^"]+)"\)', handed[0])[1]
            (context.data_dir / "early").write_text(str(QImage(copy).width() <= 1))

            def write():
                (context.data_dir / "seen").write_text("\n".join(
                    [str(len(handed)), str(QImage(copy).width() > 1), label.styleSheet(), app.styleSheet()]))

            timer = QTimer(app)
            timer.timeout.connect(write)
            timer.start(50)
            context.on_cleanup(timer.deleteLater)
            context.on_cleanup(label.deleteLater)
    )py");
    start("[appearance]\ntheme = 'photo'\n");
    ASSERT_TRUE(display.wait_for(RunningLauncher::WINDOW));
    // Nothing on the screen tells when the photo has been handed over, so the test allows a fixed
    // time for it.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    const auto data = work_dir / "data/plugins/test/witness";
    ASSERT_TRUE(is_file(data / "early")) << launcher->output();
    // The plugin looked at the copy during its `setup`. Wider than one pixel by then, the photo
    // would have come too early to test what a late one does.
    EXPECT_EQ(read_file(data / "early"), "True") << "The photo was there before any plugin, so this proves nothing.";
    // The first three lines are the number of sheets handed over, whether the copy has arrived,
    // and the label's sheet. The application's sheet follows with many lines of its own, which is
    // why at least four are asked for and the outline is searched in the whole file.
    const auto seen = split(read_file(data / "seen"), '\n');
    ASSERT_GE(seen.size(), 4U);
    EXPECT_EQ(seen[0], "1") << "handed over once";
    EXPECT_EQ(seen[1], "True") << "the copy is there";
    // The label got the theme's sheet first and its own afterwards. The photo's arrival must not
    // put the theme's back.
    EXPECT_EQ(seen[2], "QLabel { color: red; }");
    EXPECT_THAT(read_file(data / "seen"), HasSubstr("QPushButton:focus { border: 2px solid palette(highlight); }"));
    ASSERT_EQ(launcher->close(), 0);

    // Without any plugin, the photo shows behind the page bar.
    spyglass.uninstall();
    // The outline must not be there to repaint anything, so the photo has to show through the
    // launcher's own doing.
    fs::remove_all(work_dir / "plugins");
    restart();
    const auto bar_shows_photo = [&] {
        const QImage window = display.screenshot(RunningLauncher::WINDOW);
        // A single colour stays the same wherever the photo is placed and however it is scaled,
        // and PNG loses nothing, so the pixel can be compared exactly. An empty screenshot counts
        // as not yet.
        return !window.isNull() && window.pixelColor(20, window.height() - 20) == green;
    };
    EXPECT_TRUE(wait_until(bar_shows_photo));
    EXPECT_EQ(launcher->close(), 0);
}

/// Whatever the guide shows a plugin author must be a recipe that a journey here runs as it stands in the guide.
TEST(PluginGuide, EveryBlockIsARecipeThatAJourneyRuns)
{
    std::set<std::string> run;
    const auto journeys = read_file(source_dir() / "tests/journeys/plugins_test.cpp");
    // Finds calls with a literal text only, which is why names put together at run time are not
    // seen. The longer name matches first at its own beginning, so a call of it is not mistaken
    // for the shorter one.
    const std::regex call(R"re((add_recipe|recipe)\("([^"]+)"\))re");
    for (auto found = std::sregex_iterator(journeys.begin(), journeys.end(), call); found != std::sregex_iterator();
         ++found) {
        const auto name = (*found)[2].str();
        // An id is expanded to the path of its main.py; the other function is already given the
        // whole path.
        run.insert((*found)[1] == "add_recipe" ? fmt::format("plugins/{}/main.py", name) : name);
    }

    const auto guide = read_file(source_dir() / "docs/plugins.md");
    // The caption is optional, so that a block without one is found too and can be reported.
    const std::regex block(R"re((?:^|\n)(?:`([^`\n]+)`:\n\n)?```)re");
    std::set<std::string> shown;
    // The expression matches closing fences as well as opening ones. They alternate, so every
    // second match is skipped.
    bool opening = true;
    for (auto found = std::sregex_iterator(guide.begin(), guide.end(), block); found != std::sregex_iterator();
         ++found, opening = !opening) {
        if (!opening)
            continue;
        const auto caption = (*found)[1].str();
        EXPECT_FALSE(caption.empty()) << "A block of the guide names no plugin file, at offset " << found->position();
        shown.insert(caption);
    }
    // Blocks without a caption have been reported above and need no second failure.
    shown.erase("");
    // Guards against a guide or an expression that yields no block, with which the loop below
    // would pass without checking a thing.
    EXPECT_FALSE(shown.empty());
    for (const auto& file : shown)
        EXPECT_TRUE(run.contains(file)) << file << " is in the guide, but no journey runs it";
}

} // namespace
} // namespace brackwood
