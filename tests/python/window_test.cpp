#include "manager/plugins/plugin_manager.hpp"
#include "support/python_session.hpp"
#include "window/main_window.hpp"

namespace brackwood {
namespace {

class WindowFromPython : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.open_window();
        python.run(R"py(
            from PyQt6 import sip
            from PyQt6.QtWidgets import QLabel, QPushButton, QScrollArea
            window = context.get_instance("main_window")
            def api(name): return context.get_api(f"launcher.{name}")
        )py");
    }

    TestApp app{{.debug = true}};
    PythonSession python{app};
};

TEST_F(WindowFromPython, EveryFieldThatAnAddressCanReachIsReadable)
{
    python.run(R"py(
        from _brackwood.objects import NativeObject
        seen = {}
        def walk(address, target):
            if isinstance(target, NativeObject) and id(target) not in seen:
                seen[id(target)] = address, target
                for name, value in vars(target).items():
                    assert value is not None or not name.endswith("layout"), f"{address}.{name}"
                    walk(f"{address}.{name}", value)
        walk("app", app)
        classes = {type(target).__name__ for _, target in seen.values()}
        equal({"JavaManager", "ToolBar", "TestPage", "SettingsPage", "LaunchProfilePage", "AccountPage"} - classes, set())
        assert window.toolbar.app is app and window.create_profile_page.manifest_mgr is app.game_manager.manifest
        from PyQt6.QtGui import QPalette
        assert isinstance(vars(app)["_system_palette"], QPalette) and vars(app)["_active_theme"] == "system"
    )py");
}

TEST_F(WindowFromPython, ThePageBarListsItsButtonsInTheOrderOfTheirMaking)
{
    python.run(R"py(
        made = [f"launcher.pagebutton.{name}" for name in
                ("tests", "launch_profile", "home", "settings", "account", "create_profile", "manage_profile")]
        api("window.add_toolbar_button")("mine", "Mine")
        equal(list(window.toolbar.buttons), made + ["mine"])
        placed = [window.toolbar.widgetForAction(action) for action in window.toolbar.actions()]
        equal([button.button_id for button in placed if button in window.toolbar.buttons.values()],
              [made[index] for index in (2, 0, 5, 1, 6, 3, 4)])

        window.open_settings_page.setText("stale")
        window.retranslate_ui("zh-TW", None)
        equal(window.open_settings_page.text().strip(), "Settings")
    )py");
}

TEST_F(WindowFromPython, PluginPagesStandInTheOrderOfThePluginsHoweverThePlayerEnabledThem)
{
    for (const auto* id : {"a", "b", "c"}) {
        write_plugin(app.plugins_dir(), id, R"py(
            from PyQt6.QtWidgets import QLabel
            def setup(context):
                add_page = context.get_api("launcher.window.add_page")
                context.on_cleanup(add_page(context.plugin_id, context.plugin_id, QLabel(context.plugin_id)))
        )py");
    }
    auto& plugins = app.plugin_manager();
    plugins.load_plugins();
    const auto& window = dynamic_cast<LauncherMainWindow&>(*app.main_window());
    const auto switch_plugin = [&](const std::string& id, bool enabled) {
        const auto loaded = plugins.plugins();
        const auto found = std::ranges::find(loaded, id, [](const auto& plugin) { return plugin->id; });
        ASSERT_TRUE(plugins.set_plugin_enabled(*found, enabled)) << id;
    };
    const auto pages_on_bar = [&] {
        QStringList ids;
        for (auto* action : window.toolbar->actions()) {
            const auto* button = qobject_cast<PageButton*>(window.toolbar->widgetForAction(action));
            if (button && !button->button_id().startsWith("launcher."))
                ids << button->button_id();
        }
        return ids.join(',');
    };

    for (const auto* id : {"c", "a", "b"})
        switch_plugin(id, true);
    EXPECT_EQ(pages_on_bar(), "test:a,test:b,test:c");
    switch_plugin("a", false);
    EXPECT_EQ(pages_on_bar(), "test:b,test:c");
    switch_plugin("a", true);
    EXPECT_EQ(pages_on_bar(), "test:a,test:b,test:c");
    plugins.load_plugins();
    EXPECT_EQ(pages_on_bar(), "test:a,test:b,test:c");
}

TEST_F(WindowFromPython, ARefusedCallChangesNothing)
{
    python.run(R"py(
        from concurrent.futures import ThreadPoolExecutor
        def off_thread(name, *args): return ThreadPoolExecutor().submit(api(name), *args).result()
        page = QLabel()
        for call, kind, text in [
            (lambda: api("window.add_page")("mine", "Mine", "no widget"), TypeError, "expected QWidget"),
            (lambda: api("window.add_page")(7, "Mine", page), ValueError, "Button id must be a non-empty string"),
            (lambda: api("manage_profile_page.add_page")(7, page), ValueError, "Invalid page name"),
            (lambda: api("manage_profile_page.add_page")("Profile settings", page), ValueError, "Page must be a QScrollArea"),
            (lambda: api("manage_profile_page.add_action")("Act", 7), TypeError, "Action callback must be callable"),
            (lambda: api("manage_profile_page.subscribe_profile")(None), TypeError, "Profile callback must be callable"),
            (lambda: api("manage_profile_page.subscribe_profile")(lambda detail: 1 / 0), ZeroDivisionError, ""),
            (lambda: off_thread("window.add_toolbar_button", "mine"), RuntimeError, "must be called on the GUI thread."),
            (lambda: off_thread("manage_profile_page.remove_page", "x"), RuntimeError, "must be called on the GUI thread."),
            (lambda: off_thread("ui.confirm", "Title", "Sure?"), RuntimeError, "must be called on the GUI thread."),
        ]:
            with raises(kind, text): call()
        assert sip.ispyowned(page)
        api("window.add_page")("mine", "Mine", page)()

        tabs, actions = window.manage_profile_page.profile_tabs, window.manage_profile_page.plugin_actions
        undos = [api("window.add_page")("mine", "Mine", QLabel()), api("window.replace_homepage")(QLabel()),
                 api("manage_profile_page.add_page")("Mine", QScrollArea()), api("manage_profile_page.add_action")("Act", print)]
        for undo in undos:
            with raises(RuntimeError, "must be called on the GUI thread."): ThreadPoolExecutor().submit(undo).result()
        assert "mine" in window.toolbar.buttons and tabs.count() == 2 and actions.count() == 2
        for undo in undos: undo(), undo()
        assert "mine" not in window.toolbar.buttons and tabs.count() == 1 and actions.count() == 1
    )py");
}

TEST_F(WindowFromPython, UndoingSurvivesAWidgetThatThePluginDeleted)
{
    python.run(R"py(
        page, home, tab = QLabel(), QLabel(), QScrollArea()
        undos = [api("window.add_page")("mine", "Mine", page), api("window.replace_homepage")(home),
                 api("manage_profile_page.add_page")("Mine", tab), api("manage_profile_page.add_action")("Act", print)]
        for widget in (page, home, tab, window.manage_profile_page.plugin_actions.itemAt(0).widget()):
            sip.delete(widget)
        for undo in undos: undo()
        assert "mine" not in window.toolbar.buttons and window.home_page is window.version_label.parentWidget()
    )py");
}

TEST_F(WindowFromPython, ASlotThatExitsIsLoggedAndTheNextStillRuns)
{
    const LogRecorder log;
    python.run(R"py(
        import sys, threading
        seen, progress = [], app.widget_manager.download_signal.progress
        def note(task): seen.append((task, threading.current_thread()))
        progress.connect(lambda: sys.exit("in a slot"))
        progress.connect(note)
        threading.Thread(target=progress.emit, args=("task", "status", 50)).start()
        wait_until(lambda: seen)
        progress.disconnect(note)
        progress.emit("other", "status", 50)
        equal(seen, [("task", threading.main_thread())])

        api("manage_profile_page.add_action")("Act", lambda: sys.exit("in an action"))
        window.manage_profile_page.plugin_actions.itemAt(0).widget().clicked.emit()
    )py");
    EXPECT_THAT(log.text(), testing::AllOf(HasSubstr("SystemExit: in a slot"), HasSubstr("SystemExit: in an action")));
}

} // namespace
} // namespace brackwood
