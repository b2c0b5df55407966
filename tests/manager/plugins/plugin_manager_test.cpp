/*
 * Drives the plugin manager through loading, enabling, disabling and reloading, with small Python
 * plugins written to the plugins folder. The plugins append to a shared `events` list, so the
 * order of imports, entry calls and cleanups can be compared with what is expected. `take_events`
 * empties that list, and each comparison therefore covers what happened since the one before.
 * Error texts are read from the recorded user interface, and tracebacks from the reports that the
 * fixture collects.
 */
#include "manager/plugins/plugin_manager.hpp"

#include "support/python_session.hpp"

#include <QSignalSpy>

namespace brackwood {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::StartsWith;

/// Plugins note what they do in `events`, a list that they find among the built-in names.
class Plugins : public PythonTest {
protected:
    void SetUp() override
    {
        // `events` goes into `builtins` so that plugin modules find it without an import, while
        // `reports` stays a name of the test session. This must run before a test loads a plugin
        // that notes something.
        python.run(R"py(
            import builtins, sys
            builtins.events, reports = [], []
            app.widget_manager.signal.show_and_print_error_message.connect(reports.append)
        )py");
    }

    std::string logged_details() { return display_text(python.eval("reports[-1]['error']")); }

    // The slice is a copy that fixes the number of pops. Walking the list itself while it shrinks
    // would stop early: of three events, the third would be left for the next call.
    Json take_events() { return python.eval("[events.pop(0) for _ in events[:]]"); }
    std::vector<std::string> saved() const { return app.settings_manager().get<PluginSettings>().enabled; }

    PluginManager& manager = app.plugin_manager();
};

constexpr const char* NOTING = R"py(
    events.append("imported")
    def setup(context):
        events.append("enabled")
        context.on_cleanup(lambda: events.append("disabled"))
)py";

TEST_F(Plugins, AFileRunsAtEveryLoadButItsEntryOnlyWhenEnabled)
{
    write_plugin(app.plugins_dir(), "a", NOTING);
    write_file(app.plugins_dir() / "notes.txt", "");
    // No plugin has this id. It must survive every save below, so that a plugin which is absent
    // for a while keeps its choice.
    app.settings_manager().set(PluginSettings{.enabled = {"gone:for-good"}});
    manager.load_plugins();
    EXPECT_EQ(take_events(), Json({"imported"}));

    const QSignalSpy changes(&manager.signals, &PluginSignals::plugin_state_changed);
    const auto first = find_plugin("a");
    EXPECT_TRUE(manager.set_plugin_enabled(first, true));
    EXPECT_EQ(changes.size(), 2);
    EXPECT_THAT(read_file(app.root_settings_dir()), HasSubstr(R"("gone:for-good", "test:a")"));

    manager.load_plugins();
    // The first entry comes from the switch above. The reload then cleans up the old instance,
    // imports the file again and enables the new instance, because the saved choice names it.
    EXPECT_EQ(take_events(), Json({"enabled", "disabled", "imported", "enabled"}));
    // A reload makes a new `Plugin` object, so a pointer held from before shows the old, disabled
    // one.
    EXPECT_FALSE(first->enabled());

    EXPECT_TRUE(manager.set_plugin_enabled(find_plugin("a"), false));
    EXPECT_THAT(saved(), ElementsAre("gone:for-good"));
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST_F(Plugins, AFailedImportPutsTheModuleTableBack)
{
    install_plugin("a", "def setup(context): pass");
    python.run("name = app.plugin_manager.plugins[0].module_spec.name\nbefore = sys.modules[name]");

    // The source does contain a `def setup`, but its last line rebinds the name to a number. The
    // fault shows only once the module has run, when it has already added an entry to
    // `sys.modules`.
    write_plugin(app.plugins_dir(), "a",
                 "import sys\nsys.modules[__name__ + '.sub'] = sys\ndef setup(c): pass\nsetup = 1");
    manager.load_plugins();
    EXPECT_THAT(manager.plugins(), IsEmpty());
    EXPECT_THAT(app.ui().errors(),
                ElementsAre(StartsWith(
                    "Failed to initialize plugin entry: a\nPlugin entry \"setup\" is missing or is not callable.")));
    // The check is for identity: the very module object from before the failed load must be back,
    // and the added submodule gone.
    python.run("assert sys.modules[name] is before and name + '.sub' not in sys.modules");
}

TEST_F(Plugins, AFailingEntryIsUndoneAndReportedWithItsTraceback)
{
    write_plugin(app.plugins_dir(), "a", R"py(
        def setup(context):
            context.on_cleanup(lambda: events.append("first"))
            context.on_cleanup(lambda: events.append("second"))
            context.get_instance("settings_manager").set("general", {"language": "xx"})
    )py");
    manager.load_plugins();
    EXPECT_FALSE(manager.set_plugin_enabled(find_plugin("a"), true));
    // Cleanups registered before the failure still run, the latest first.
    EXPECT_EQ(take_events(), Json({"second", "first"}));
    EXPECT_THAT(saved(), IsEmpty());
    EXPECT_THAT(app.ui().errors(), ElementsAre(StartsWith("Failed to enable plugin: a\nInvalid GeneralSettings")));
    EXPECT_THAT(logged_details(), HasSubstr("main.py\", line 5, in setup"));
}

TEST_F(Plugins, AFailedCleanupIsKeptAndStopsAReloadUntilItSucceeds)
{
    const auto plugin = install_plugin("a", R"py(
        failures = [SystemExit("busy")] * 2
        def stubborn():
            events.append("b")
            if failures: raise failures.pop()
        def setup(context):
            for cleanup in (lambda: events.append("a"), stubborn, lambda: events.append("c")):
                context.on_cleanup(cleanup)
    )py");
    EXPECT_FALSE(manager.disable_plugin(plugin));
    // `stubborn` raises in the middle, and the cleanup registered before it still runs.
    EXPECT_EQ(take_events(), Json({"c", "b", "a"}));
    EXPECT_THAT(app.ui().errors(), ElementsAre("Failed to clean up plugin: a\nbusy"));
    EXPECT_THAT(logged_details(),
                AllOf(StartsWith(app.ui().errors()[0] + "\nTraceback"), EndsWith("SystemExit: busy\n")));

    const QSignalSpy loaded(&manager.signals, &PluginSignals::plugins_loaded);
    manager.load_plugins();
    // The reload tries `stubborn` again and uses up the second failure. The same object therefore
    // stays, still enabled, and the loaded signal is sent all the same.
    EXPECT_TRUE(find_plugin("a") == plugin && plugin->enabled());
    EXPECT_EQ(loaded.size(), 1);

    EXPECT_TRUE(manager.disable_plugin(plugin));
    // One "b" is from the stopped reload and one from the disabling that succeeded. "c" and "a" do
    // not recur, as cleanups that succeeded are not kept.
    EXPECT_EQ(take_events(), Json({"b", "b"}));
}

TEST_F(Plugins, AChoiceThatCannotBeSavedIsUndone)
{
    write_plugin(app.plugins_dir(), "a", NOTING);
    manager.load_plugins();
    // Creating a folder below the settings path makes that path a directory, so the settings file
    // cannot be written there.
    fs::create_directories(app.root_settings_dir() / "in the way");

    EXPECT_FALSE(manager.set_plugin_enabled(find_plugin("a"), true));
    EXPECT_EQ(take_events(), Json({"imported", "enabled", "disabled"}));
    EXPECT_THAT(saved(), IsEmpty());
    EXPECT_THAT(app.ui().errors(), ElementsAre(StartsWith("Failed to save enabled state for plugin: a\n")));
}

TEST_F(Plugins, AnEntryCannotReloadOrSwitchPluginsUnderTheLoad)
{
    write_plugin(app.plugins_dir(), "a", R"py(
        def setup(context):
            manager = context.get_instance("plugin_manager")
            manager.signals.reload_plugins.emit()
            events.append(manager.set_plugin_enabled(manager.plugins[0], False))
    )py");
    app.settings_manager().set(PluginSettings{.enabled = {"test:a"}});
    manager.load_plugins();
    // A single event shows that the emitted reload did not run the entry again, and `false` that
    // the switch was refused while the load was under way.
    EXPECT_EQ(take_events(), Json({false}));
    EXPECT_TRUE(find_plugin("a")->enabled());
    python.run(R"py(
        with raises(TypeError, "Plugin enabled state must be a bool."):
            app.plugin_manager.set_plugin_enabled(app.plugin_manager.plugins[0], 0)
    )py");
}

TEST_F(Plugins, TheContextNamesThePluginAndOutlivesAReload)
{
    install_plugin("a", "def setup(context): events.append(context)");
    python.run("kept = events.pop()");
    manager.load_plugins();
    python.run(R"py(
        equal((kept.api_version, kept.plugin_id, kept.plugin_dir), ("0.0.3", "test:a", app.plugins_dir / "a"))
        assert kept.data_dir.samefile(app.data_dir / "plugins" / "test" / "a")
        kept.show_info(42)
        kept.show_error("Bad input")
        kept.on_cleanup(print)
        with raises(TypeError, "Plugin cleanup callback must be callable."): kept.on_cleanup(1)
        with raises(AttributeError): kept.patch.set = None
    )py");
    EXPECT_THAT(app.ui().infos(), ElementsAre("[test:a] 42"));
    EXPECT_THAT(app.ui().errors(), ElementsAre(StartsWith("[test:a] Bad input")));
}

TEST_F(Plugins, ADataFolderStaysInsideItsRoot)
{
    // The single quotes make these TOML literal strings, in which a backslash is no escape: the
    // fourth id is read as `\etc`.
    const std::vector<std::pair<std::string, std::string>> identities{
        {"'..'", "'a'"}, {"'test'", "'..'"}, {"'test'", "'/etc'"}, {"'test'", "'\\etc'"}, {"'/test'", "'a'"}};
    for (const auto& [group, id] : identities) {
        const auto folder = write_plugin(app.plugins_dir(), "a", NOTING);
        write_file(folder / "plugin.toml", fmt::format("group = {}\nid = {}\nversion = '1.0.0'\n"
                                                       "api_version = '>=0.0.1'\nentrypoint = 'main.py:setup'\n",
                                                       group, id));
        manager.load_plugins();
        EXPECT_FALSE(manager.enable_plugin(manager.plugins().at(0))) << id;
    }
    EXPECT_THAT(app.ui().errors(), testing::Each(HasSubstr("Invalid plugin data directory: ")));
    EXPECT_THAT(app.ui().errors().at(2), HasSubstr("test:/etc"));
    // A group of `..` with the id `a` would lead from `plugins/../a` to this folder. A refused
    // identity must not leave even the group's folder behind.
    EXPECT_FALSE(path_exists(app.data_dir() / "a"));
    EXPECT_FALSE(path_exists(app.data_dir() / "plugins" / "test"));
}

} // namespace
} // namespace brackwood
