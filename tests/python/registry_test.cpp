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
            # The window calls the first only while it is being built, before any plugin runs. The second only
            # registers services, and a plugin overrides those through the registry.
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
