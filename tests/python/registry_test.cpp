// The registry of services, the attribute walk and patches.

#include "manager/game/game_manager.hpp"
#include "support/python_session.hpp"
#include "window/main_window.hpp"

namespace brackwood {
namespace {

using Registry = PythonTest;
using Patching = PythonTest;

TEST_F(Registry, RefusesMisuseAndChangesNothing)
{
    python.run(R"py(
        registry = app.plugin_manager
        registry.register_api("my service", len, overridable=False)
        for call, kind, text in [
            (lambda: registry.register_api(1, len), TypeError, "Plugin API name must be a string."),
            (lambda: registry.register_api(" x", len), ValueError, "must be non-empty and have no surrounding whitespace."),
            (lambda: registry.register_api("my service", 1), TypeError, 'Plugin API "my service" must be callable.'),
            (lambda: registry.register_api("my service", abs), ValueError, "is already registered."),
            (lambda: context.override_api("my service", abs), ValueError, "does not allow overrides."),
            (lambda: context.override_api("other", abs), ValueError, "is not registered."),
            (lambda: context.override_api("launcher.app.paths", 1), TypeError, "must be callable."),
            (lambda: context.get_api("other"), LookupError, 'Plugin API "other" is not available.'),
        ]:
            with raises(kind, text): call()
        assert context.get_api("my service") is len and "work_dir" in context.get_api("launcher.app.paths")()
    )py");
}

TEST_F(Registry, AHookReachesTheNewestOverrideLeft)
{
    python.run(R"py(
        import itertools
        app.plugin_manager.register_api("echo", lambda *, key: "original")
        hook = context.get_api("echo")
        for order in itertools.permutations("FGH"):
            restores = {name: context.override_api("echo", lambda *, key, name=name: name) for name in "FGH"}
            for name in order:
                restore = restores.pop(name)
                restore(), restore()
                equal(hook(key=1), max(restores, default="original"))
        hook.set_target(print), hook.restore(), hook.restore()
        assert hook is context.get_api("echo") and hook(key=1) == "original"
    )py");
}

TEST_F(Registry, TheTablesAndAHooksStateAreReadableAndANewHookTakesOver)
{
    python.run(R"py(
        manager = app.plugin_manager
        manager.register_api("plain", len, overridable=False)
        hook = manager._hooks["launcher.app.paths"]
        assert manager._apis["plain"] is len and "plain" not in manager._hooks and hook is context.get_api("launcher.app.paths")
        manager.register_api("z last", len)
        manager.register_api("a later", len)
        equal([list(table)[-2:] for table in (manager._apis, manager._hooks)], [["z last", "a later"]] * 2)
        equal(list(manager.list_apis()), sorted(manager._apis))
        restore = context.override_api("launcher.app.paths", dict)
        equal((hook._target, hook._original_target is manager._apis["launcher.app.paths"]), (dict, True))
        equal([target for token, target in hook._overrides], [dict])
        restore()
        equal((hook._target is hook._original_target, hook._overrides), (True, []))

        with raises(ValueError, "surrounding whitespace"): manager._create_hook(" plain", abs)
        manager._create_hook("plain", str.upper)
        equal((context.get_api("plain")("x"), context.get_api("plain")._target), ("X", str.upper))
        manager._create_hook("launcher.game.launch.extra_arguments", lambda profile, manifest: {"jvm": ["-Dnew"], "game": []})
    )py");
    EXPECT_THAT(app.game_manager().launch().extra_arguments_hook({}, Json::object()).jvm, ElementsAre("-Dnew"));
}

TEST_F(Registry, EachOwnerRegistersItsServicesInTheirOrder)
{
    app.open_window();
    python.run(R"py(
        settings, profiles, accounts, game = app.settings_manager, app.profile_manager, app.account_manager, app.game_manager
        registry, ui, window = app.plugin_manager, app.widget_manager.signal, app.main_window
        page = window.manage_profile_page
        from pages.launch import create_process_log_widget, process_log_output
        SERVICES = [  # Each owner, and what its services call, in the order in which it registers them.
            (registry, [("launcher.apis.list", registry.list_apis)]),
            (settings, [("launcher.settings.sections", settings._sections), ("launcher.settings.get", settings._values),
                        ("launcher.settings.choices", settings.choices)]),
            (profiles, [("launcher.profiles.list", profiles.list_profiles), ("launcher.profiles.get", profiles.get_profile),
                        ("launcher.profiles.contains", profiles.contains),
                        ("launcher.profiles.current_id", profiles.get_current_profile_id),
                        ("launcher.profiles.set_current", profiles.set_current_profile),
                        ("launcher.profiles.reload", profiles.reload)]),
            (accounts, [("launcher.accounts.list", accounts.list_accounts), ("launcher.accounts.contains", accounts.contains),
                        ("launcher.accounts.current_id", accounts.get_current_account_id),
                        ("launcher.accounts.set_current", accounts.set_current_account)]),
            (game, [("launcher.game.versions.list", game.manifest.list_available_profile_versions),
                    ("launcher.game.java.list", game.java.list_runtimes),
                    ("launcher.game.is_profile_running", game.launch.is_profile_running),
                    ("launcher.game.launch", game.launch.launch),
                    ("launcher.game.launch.extra_arguments", game.launch.extra_arguments),
                    ("launcher.process_log.output", process_log_output),
                    ("launcher.process_log.create_widget", create_process_log_widget)]),
            (app.widget_manager, [("launcher.ui.show_info", ui.show_info_message.emit),
                                  ("launcher.ui.show_warning", ui.show_warning_message.emit),
                                  ("launcher.ui.show_error", ui.show_error_message.emit)]),
            (window, [("launcher.window.add_page_button", window.plugin_add_page),
                      ("launcher.window.add_toolbar_button", window.plugin_add_toolbar_button),
                      ("launcher.window.add_page", window.plugin_add_page),
                      ("launcher.window.replace_homepage", window.plugin_replace_homepage),
                      ("launcher.ui.confirm", window.plugin_confirm), ("launcher.ui.prompt_text", window.plugin_prompt_text),
                      ("launcher.ui.select_file", window.plugin_select_file),
                      ("launcher.ui.select_directory", window.plugin_select_directory),
                      ("launcher.manage_profile_page.add_page", page.add_page),
                      ("launcher.manage_profile_page.remove_page", page.remove_page),
                      ("launcher.manage_profile_page.subscribe_profile", page.subscribe_profile),
                      ("launcher.manage_profile_page.add_action", page.add_plugin_action)]),
            (app, [("launcher.app.set_reloadable_toolbutton_icon", app.set_reloadable_toolbutton_icon),
                   ("launcher.app.paths", app._paths), ("launcher.app.tr_text", app.tr_text)]),
        ]

        def same(target, expected):
            # A signal's emit is bound anew at each look.
            return target == expected or target.__name__ == expected.__name__ == "emit" and target.__self__.signal == expected.__self__.signal

        class Recorder:
            def __init__(self): self.seen = []
            def register_api(self, name, callback): self.seen.append(name)

        names = [name for _, services in SERVICES for name, _ in services]
        equal((list(registry._apis), list(registry._hooks), list(registry.list_apis())), (names, names, sorted(names)))
        for owner, services in SERVICES:
            for name, target in services:
                assert same(registry._apis[name], target), name
            if owner not in (registry, app):
                recorder = Recorder()
                owner.register_plugin_apis(recorder)
                equal(recorder.seen, [name for name, _ in services])
        with raises(ValueError, 'Plugin API "launcher.settings.sections" is already registered.'):
            app.register_plugin_apis()

        import core_lib, manager.game
        assert manager.game.LATEST_VERSION_ALIASES is core_lib.LATEST_VERSION_ALIASES and manager.game.MAX_DOWNLOAD_ATTEMPTS == 3
    )py");
}

TEST_F(Registry, TheManagersStepsAreThereForPluginsToTake)
{
    python.run(R"py(
        import sys
        manager = app.plugin_manager
        equal([manager._check_plugin_version(value) for value in ("1.0.0", "1.0", "1.0.0.0", "a.b.c", "١.٢.٣", 100)],
              [True, False, False, False, False, False])
        parsed, supported, spec = manager._check_plugin_support_api_version(">=0.0.1,<0.1")
        equal((parsed, supported, str(spec)), (True, True, "<0.1,>=0.0.1"))
        equal(manager._check_plugin_support_api_version("0.0.3"), (False, False, None))
        equal(manager._check_plugin_support_api_version(">=0.1")[:2], (True, False))

        folder = tmp / "plugins" / "mine"
        folder.mkdir(parents=True)
        (folder / "main.py").write_text("events = []\ndef setup(context): context.on_cleanup(lambda: events.append('cleaned'))")
        (folder / "plugin.toml").write_text("group = 'test'\nid = 'mine'\nversion = '1.0.0'\napi_version = '>=0.0.1'\nentrypoint = 'main.py:setup'")
        spec = manager._check_and_return_plugin_endpoint_spec("main.py:setup", folder)
        with raises(ValueError, "At least two parts are required."): manager._check_and_return_plugin_endpoint_spec("setup", folder)

        plugin = manager._load_plugin_config(folder)
        equal((plugin.id, plugin.module_spec.name, plugin._changing_state, plugin._cleanup_callbacks), ("mine", spec.name, False, []))
        equal(manager._load_plugin_config(tmp), None)
        assert manager._init_plugin_entry(plugin) and plugin.entry.__name__ == "setup"

        mine = manager._create_plugin_context(plugin)
        equal((mine.plugin_id, mine.data_dir), ("test:mine", (app.data_dir / "plugins" / "test" / "mine").resolve()))
        plugin.entry(mine)
        restore = manager._override_plugin_api(plugin, "launcher.app.paths", dict)
        equal((len(plugin._cleanup_callbacks), context.get_api("launcher.app.paths")()), (2, {}))
        assert manager._cleanup_plugin(plugin) and plugin._cleanup_callbacks == []
        assert "work_dir" in context.get_api("launcher.app.paths")()
        equal((sys.modules[spec.name].events, manager._updating_plugin_state), (["cleaned"], False))
    )py");
}

TEST_F(Patching, EachPatchIsAStepOfTheManagerForThePlugin)
{
    python.run(R"py(
        manager, plugin = app.plugin_manager, _plugin
        target = manager._locate_patch_target("settings_manager", "save")
        assert target is app.settings_manager
        for call, kind, text in [
            (lambda: manager._locate_patch_target("settings_manager", "a.b"), ValueError, "non-empty simple name"),
            (lambda: manager._locate_patch_target("settings_manager", "__x", False), ValueError, "protected attribute name"),
            (lambda: manager._patch_replace(plugin, "settings_manager", "save", 1), TypeError, "Replacement must be callable."),
            (lambda: manager._patch_wrap(plugin, "settings_manager", "path", print), TypeError, "Target attribute is not callable."),
        ]:
            with raises(kind, text): call()

        undo = [manager._patch_set(plugin, "settings_manager", "note", 1),
                manager._patch_wrap(plugin, "settings_manager", "choices", lambda original, *args: original(*args)[:1]),
                manager._apply_patch(plugin, app.i18n, "note", 2)]
        equal((app.settings_manager.note, app.settings_manager.choices("general", "language"), app.i18n.note), (1, ("en",), 2))
        equal(len(plugin._cleanup_callbacks), 3)
        for restore in reversed(undo): restore()
        assert not hasattr(app.settings_manager, "note") and len(app.settings_manager.choices("general", "language")) == 2
    )py");
}

TEST_F(Patching, AnAddressIsWalkedThroughAttributeTablesOnly)
{
    python.run(R"py(
        from manager.plugins import PluginAccessDenied
        class Box:
            def __init__(self): self.__inner = types.SimpleNamespace()
        context.patch.set("settings_manager", "box", Box())
        assert context.get_instance("settings_manager.box.__inner") is app.settings_manager.box._Box__inner

        context.patch.set("settings_manager", "__plugin_hidden", ["save", "settings_manager"])
        for call, kind, text in [
            (lambda: context.get_instance("widget_manager..signal"), ValueError, "Invalid path."),
            (lambda: context.get_instance(" i18n"), ValueError, "Invalid or protected attribute name."),
            (lambda: context.get_instance("settings_manager.box.__inner", False), ValueError, "Invalid or protected"),
            (lambda: context.get_instance("plugin_manager.load_plugins"), AttributeError, "load_plugins"),
            (lambda: context.get_instance("debug"), TypeError, ""),
            (lambda: context.get_instance("settings_manager"), PluginAccessDenied, "instance settings_manager in app"),
            (lambda: context.patch.wrap("settings_manager", "save", print), PluginAccessDenied, "save in settings_manager"),
            (lambda: context.patch.set("i18n", "a.b", 1), ValueError, "must be a non-empty simple name."),
            (lambda: context.patch.replace("plugin_manager", "plugins", print), TypeError, "Target attribute must be callable."),
            (lambda: context.patch.wrap("plugin_manager", "load_plugins", 1), TypeError, "Wrapper must be callable."),
        ]:
            with raises(kind, text): call()
    )py");
}

TEST_F(Patching, WhatTheLauncherCouldNotSeeIsRefused)
{
    app.open_window();
    python.run(R"py(
        for address, name in [("main_window", "toolbar"), ("main_window", "close"), ("main_window", "add_mac_os_about_menu"),
                              ("main_window.central", "show"), ("main_window.toolbar", "update_all"),
                              ("widget_manager.signal", "askyesno"),
                              ("main_window.app", "tr_text"), ("logger", "info"), ("settings_manager", "registered_sections")]:
            with raises(AttributeError, "cannot be patched"): context.patch.set(address, name, print)
        with raises(AttributeError, "cannot be patched"): context.patch.replace("settings_manager", "register_plugin_apis", print)

        button = context.get_instance("main_window.open_settings_page")
        restore = context.patch.set("main_window.open_settings_page", "page", app.main_window.home_page)
        assert button.page is app.main_window.home_page
        restore()
        assert button.page is app.main_window.settings_page
    )py");
}

TEST_F(Patching, EveryPublicOperationOfAManagerAndOfTheWindowTakesAPatch)
{
    app.open_window();
    python.run(R"py(
        for address in ["settings_manager", "i18n", "profile_manager", "account_manager", "plugin_manager", "main_window",
                        *(f"game_manager.{part}" for part in ("manifest", "java", "game_file", "launch"))]:
            members = vars(type(context.get_instance(address)))
            # The launcher calls these only while it is being built, before any plugin runs.
            names = [name for name in members if isinstance(members[name], types.FunctionType) and name[0] != "_"
                     and name not in ("add_mac_os_about_menu", "register_plugin_apis")]
            assert names, address
            for name in names:
                context.patch.replace(address, name, print)()
    )py");
}

TEST_F(Patching, APatchOfGetApiDecidesWhatTheLauncherCalls)
{
    python.run(R"py(
        context.patch.replace("plugin_manager", "get_api", lambda name: lambda *args: {"jvm": [name], "game": []})
    )py");
    EXPECT_THAT(app.game_manager().launch().extra_arguments_hook({}, {}).jvm,
                ElementsAre("launcher.game.launch.extra_arguments"));
}

TEST_F(Patching, RestoringOntoADeletedObjectSucceeds)
{
    app.open_window();
    python.run(R"py(
        from PyQt6 import sip
        app.main_window.spare = context.get_api("launcher.window.add_toolbar_button")("spare")
        restore = context.patch.set("main_window.spare", "page", app.main_window.home_page)
        sip.delete(app.main_window.spare)
        restore()
    )py");
}

TEST_F(Patching, AFailingPatchOfASlotIsLoggedAndTheWindowGoesOn)
{
    auto& window = app.open_window();
    const LogRecorder log;
    python.run(R"py(
        import sys
        context.patch.replace("main_window", "show_info", lambda message: sys.exit(message))
        context.patch.replace("main_window", "set_current_page", lambda page, button: 1 / 0)
        context.show_info("farewell")
    )py");
    window.open_settings_page->click();
    EXPECT_TRUE(wait_until([&] { return contains_text(log.text(), "SystemExit: [test:session] farewell"); }));
    EXPECT_THAT(log.text(), HasSubstr("ZeroDivisionError"));
}

} // namespace
} // namespace brackwood
