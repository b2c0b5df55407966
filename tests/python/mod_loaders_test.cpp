/*
 * Runs Python scripts against the mod loader modules and the profile creation page, and checks
 * what they answer. Where a test needs builds, ids or an installer, C++ hands them to the fake
 * loaders before the script that looks them up runs. The tests of the page open the window first,
 * and their scripts wait for lists that fill in later. Results are compared inside the scripts,
 * except in the last test, which returns to C++ to check the stored profile.
 */
#include "manager/profiles/profile_manager.hpp"
#include "support/dialog_driver.hpp"
#include "support/fake_loaders.hpp"
#include "support/python_session.hpp"

namespace brackwood {
namespace {

// The scripts use `equal`, `raises`, `wait_until` and `tmp` without importing them, so the Python
// session has to supply those names; `python` and `app` come from the base class.
class PythonModLoaders : public PythonTest {
protected:
    // Must stay above `loaders`, which is built from it: members are initialised in this order and
    // destroyed in reverse.
    StandIn stand_in;
    FakeLoaders loaders{stand_in};
};

TEST_F(PythonModLoaders, ListAndFetchFabricAndQuiltBuilds)
{
    loaders.publish_build({.game_version = "1.21", .build = "0.16.9", .stable = true});
    // Leaves `stable` unset, which is why the script expects (True, False) for Quilt but (True,
    // True) for Fabric.
    loaders.publish_build({.loader = "quilt", .game_version = "1.21", .build = "0.27.0"});
    // The unpacking `[build] = ...` also demands exactly one build for each loader. In the last
    // step 1.2 is a prefix of the published 1.21, so a lookup by prefix would wrongly find a
    // build, and the error has to carry the `loader_name` passed in, not the name of the module
    // called.
    python.run(R"py(
        from core_lib.common.exception import LoaderUnsupportedSpecificVersion
        from core_lib.game.mod import fabric, quilt

        equal(fabric.fetch_fabric_versions()["game"], [{"version": "1.21", "stable": True}])
        equal(quilt.fetch_quilt_versions(timeout=30)["game"][0]["version"], "1.21")
        equal(fabric.is_version_supported_and_stable("1.21"), (True, True))
        equal(quilt.is_version_supported_and_stable("1.21"), (True, False))
        for loader, expected in (fabric, "fabric-loader-0.16.9-1.21"), (quilt, "quilt-loader-0.27.0-1.21"):
            [build] = loader.get_version_support_loader_list("1.21")
            equal(loader.get_loader_manifest_from_loader_data("1.21", build)["id"], expected)
            equal(loader.get_full_version_string(version="1.21", loader_version=build["version"]), expected)

        with raises(LoaderUnsupportedSpecificVersion, "mine does not support Minecraft 1.2."):
            fabric.get_version_support_loader_list("1.2", quilt.QUILT_META_LOADER_VERSION_ENDPOINT, loader_name="mine")
    )py");
}

TEST_F(PythonModLoaders, MergeDocumentsWithoutChangingThem)
{
    // The deep copy taken first shows at the end that no merge wrote into its inputs. Both
    // documents hold library g:a, and the child's version 1 wins over the parent's 2, with the
    // Quilt rule as well as with "lower_version". Arguments are joined without removing repeats:
    // ["a"] and ["a", "b"] give ["a", "a", "b"]. The useful parts hold the child's own library
    // list, not a copy, and have None for a key the child lacks.
    python.run(R"py(
        import copy
        from core_lib.game.mod import mod_core, rules

        parent = {"id": "1.21", "arguments": {"game": ["--demo"]}, "libraries": [{"name": "g:a:2"}]}
        child = {"id": "modded", "type": "release", "inheritsFrom": "1.21", "mainClass": "Knot", "loader": "quilt",
                 "arguments": {"game": ["--mod"]}, "libraries": [{"name": "g:a:1"}]}
        before = copy.deepcopy([parent, child])

        preference = rules.MOD_LOADER_RULES[mod_core.detect_loader_name(child)]["preferLibraryBy"]
        merged = mod_core.merge_manifest(inherits_version_manifest=parent, mod_version_manifest=child,
                                         prefer_libraries_by=preference)
        equal(merged["libraries"][0]["name"], "g:a:1")
        equal(merged["arguments"], mod_core.merge_game_and_jvm_args(parent, child))
        equal(mod_core.merge_arguments(["a"], ["a", "b"]), ["a", "a", "b"])
        [library] = mod_core.merge_necessary_dependencies(parent, child, "https://files.example.org/",
                                                          prefer_libraries_by="lower_version")
        equal(library["downloads"]["artifact"]["url"], "https://files.example.org/g/a/1/a-1.jar")
        equal([parent, child], before)

        parts = mod_core.find_useful_part_in_mod_version_manifest(child)
        assert parts["libraries"] is child["libraries"]
        equal((len(parts), parts["inheritsFrom"], parts["minecraftArguments"]), (7, "1.21", None))
        equal(mod_core.LOADER_LIBRARY_MARKERS["net.neoforged:neoforge"], "neoforge")
        equal(rules.FORGE_LIKE_LOADERS, ("forge", "neoforge"))
    )py");
}

TEST_F(PythonModLoaders, ListForgeBuildsWithAPluginsOwnSplitter)
{
    loaders.list_id("neoforge", "21.0.3");
    // NeoForge ids carry no game version, so the default splitter has to place 21.0.3 under 1.21.
    // The script's own splitter puts it under "any" instead, which shows that the lookup follows
    // the splitter it is given.
    python.run(R"py(
        from core_lib.game.mod.forge_like import *

        def split(version, loader_name):
            if "beta" in version:
                raise ValueError(version)
            return "any", version

        equal(fetch_forge_versions(), ["1.1-1.3.2.1"])
        equal(split_forge_like_version("1.1-1.3.2.1"), ("1.1", "1.3.2.1"))
        equal(get_version_support_loader_list("1.21", NEOFORGE_METADATA_URL, "neoforge"), ["21.0.3"])
        equal(get_version_support_loader_list("any", NEOFORGE_METADATA_URL, version_splitter=split), ["21.0.3"])
        equal(get_installer_coordinate("neoforge", "21.0.3"), "net.neoforged:neoforge:21.0.3:installer")
        equal(get_installer_url("neoforge", "21.0.3"), NEOFORGE_INSTALLER_URL.format(version="21.0.3"))
    )py");
}

TEST_F(PythonModLoaders, InstallForgeAndSeeTheReceiptInTheirOwnDocument)
{
    // The embedded form is what gives `copy_embedded_artifacts` a jar to copy; the build id
    // repeats the game version, so the installed id becomes forge-1.21-51.0.1.
    loaders.publish_installer({.game_version = "1.21", .build = "1.21-51.0.1", .form = InstallerForm::Embedded});
    // The order of calls matters: prepare, copy the embedded jar, download dependencies, build
    // variables, run the processors, and only then check the result. `document` is taken from the
    // plan before the processors run and still shows their two outputs afterwards, so the receipt
    // is written into that same object. The workspace folder lives as long as the plan: after `del
    // plan` it must be gone, even though the script still holds its path.
    python.run(R"py(
        import dataclasses
        from core_lib.common.common import download_multiple_files
        from core_lib.common.exception import LoaderInstallError
        from core_lib.game.mod.forge_like import *

        libraries, client = tmp / "libraries", tmp / "client.jar"
        client.touch()
        with raises(LoaderInstallError, "Failed to read the installer for forge"):
            prepare_installer("forge", "1.21-51.0.1", tmp, minecraft_version="1.20")

        plan = prepare_installer("forge", "1.21-51.0.1", str(tmp), minecraft_version="1.21")
        document, workspace = plan.version_manifest, Path(plan.workspace)
        equal(plan.version_id, "forge-1.21-51.0.1")
        equal(parse_installer_metadata(plan.extracted_dir), (plan.install_profile, document, "1.21"))
        equal([path.name for path in copy_embedded_artifacts(plan, libraries)], ["forge-1.21-51.0.1.jar"])
        equal(download_multiple_files(collect_install_dependencies(plan, libraries))[0], [])
        variables = build_processor_variables(plan, libraries, client, tmp)
        equal(resolve_processor_value("{SIDE} {MINECRAFT_JAR}", variables, libraries), f"client {client}")

        progress = []
        run_processors(plan, libraries, java_path="java", minecraft_jar=client, minecraft_root=tmp,
                       progress_callback=lambda name, percent: progress.append(percent))
        equal(progress, [0, 50, 50, 100])
        equal(len(document["forgeInstall"]["outputs"]), 2)
        assert check_forge_dependencies(document, libraries)

        with raises(LoaderInstallError, "no workspace"):
            copy_embedded_artifacts(dataclasses.replace(plan, workspace=None), libraries)
        del plan
        assert not workspace.exists()

        library = {"name": "g:a:1", "downloads": {"artifact": {"url": ""}}}
        add_missing_url_flag_to_generated_after_install_libraries({"libraries": [library]})
        assert library["ignoreMissingURL"]
    )py");
}

TEST_F(PythonModLoaders, FillReadAndEmptyThePagesListsFromAThread)
{
    app.open_window();
    // The worker thread emits while the handlers run on the main thread, so the main thread waits
    // with `wait_until`; a plain join would leave the requests unanswered. The entries cover the
    // fallbacks: an empty id yields to the version, an entry with neither is dropped, and `stable`
    // must be True itself, so 1 adds no suffix. The selected answer is "2", not the shown "2
    // (stable)". `changes` stays empty because the update blocked signals.
    python.run(R"py(
        import threading
        page = app.main_window.create_profile_page
        signals, builds = page.signals, page.mod_loader_version_list
        wait_until(lambda: page.version_list.count() > 0)
        entries = [{"id": "", "version": "2", "stable": True}, {"stable": True}, {"version": "1", "stable": 1}, "0"]
        seen, answers, changes = [], [], []
        builds.currentTextChanged.connect(changes.append)

        def filled():
            seen.append(threading.current_thread() is threading.main_thread())
            seen.extend(builds.item(row).text() for row in range(builds.count()))

        def read():
            request = page.GetSelectedItem(builds)
            signals.get_selected_item.emit(request)
            answers.append((request.wait(60), request.result()))

        def work():
            signals.update_list.emit(page.UpdateListRequest(
                builds, entries, current_index=0, custom_handler=page.update_version_list, block_signals=True,
                complete_callback=filled))
            read()
            answers.append(list(changes))
            signals.clean_list.emit(builds)
            read()

        thread = threading.Thread(target=work)
        thread.start()
        wait_until(lambda: not thread.is_alive())
        equal(seen, [True, "2 (stable)", "1", "0"])
        equal(answers, [(True, "2"), [], (True, None)])
        assert page.signals is signals
    )py");
}

TEST_F(PythonModLoaders, UseThePagesListsAndItsTableOfLoaders)
{
    // The game version equals the raw value of the row the script adds, whose visible text is "My
    // version"; a lookup by text would find no build.
    loaders.publish_build({.loader = "quilt", .game_version = "custom", .build = "0.27.0"});
    app.open_window();
    // Waits for both lists first, so that the page's own filling can't overwrite what the script
    // changes. Index 9 is beyond the three entries and leaves the selection on "release". The
    // handler that divides by zero shows that signals are unblocked again even when an update
    // fails.
    python.run(R"py(
        page = app.main_window.create_profile_page
        dropdown = page.version_type_dropdown
        wait_until(lambda: page.version_list.count() > 0 and page.mod_loader_dropdown.count() > 0)

        page.update_list(page.UpdateListRequest(dropdown, ["old_beta", "mine"], False, 9, block_signals=True))
        equal([dropdown.itemText(index) for index in range(dropdown.count())], ["Release", "Old Beta", "mine"])
        equal(dropdown.currentData(), "release")
        with raises(ZeroDivisionError):
            page.update_list(page.UpdateListRequest(dropdown, [], False, None, lambda request: 1 / 0, True))
        assert not dropdown.signalsBlocked()
        with raises(TypeError, "Target list must be a QListWidget or QComboBox."):
            page.update_list(page.UpdateListRequest(page, []))

        equal(list(page.loader_list), ["Don't Install", "Fabric", "NeoForge", "Forge", "Quilt"])
        assert page.loader_list["Quilt"]["icon"].is_file()
        page.version_list.setCurrentItem(page.DisplayListItem(page.version_list, "My version", "custom"))
        page.loader_list["Quilt"]["loadVersionMethod"]()
        wait_until(lambda: page.mod_loader_version_list.count() == 1)
    )py");
}

TEST_F(PythonModLoaders, CreateAndSelectAProfileThroughThePage)
{
    loaders.publish_build({.loader = "quilt", .game_version = "1.21", .build = "0.27.0"});
    app.open_window();
    // Has to exist before the script runs, since it collects the message shown once the profile is
    // made.
    DialogDriver dialogs;
    auto& profiles = app.profile_manager();
    Q_EMIT profiles.profile_load();
    python.run(R"py(
        page = app.main_window.create_profile_page
        page.handle_quilt_profile_create("Mine", "1.21", "0.27.0", True, profile_dir=tmp)
    )py");

    // The script can return before the profile exists, so the message is the sign that creation
    // has finished.
    ASSERT_TRUE(wait_until([&] { return !dialogs.messages().empty(); }));
    EXPECT_THAT(dialogs.messages(), ElementsAre(HasSubstr("with quilt loader successfully created.")));
    const auto profile = profiles.get_launch_profile(profiles.get_current_profile_id().value());
    EXPECT_EQ(profile.value().version_id, "quilt-loader-0.27.0-1.21");
}

} // namespace
} // namespace brackwood
