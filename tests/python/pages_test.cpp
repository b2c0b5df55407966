/*
 * Checks from Python that the launcher's pages, dialogs and managers behave as plugins expect,
 * down to types, texts and object identity. A test prepares files, served content and profiles in
 * C++, opens the window and then starts a Python session; several do it in that order so that
 * widgets made before the interpreter can be inspected too. Scripts reach the launcher through
 * `app` and `context`, and replace the installer with `context.patch.wrap` where no real
 * installation should run. The two largest scripts split their checks into named cases, run them
 * all and report the failures together.
 */
#include "manager/accounts/account_manager.hpp"
#include "manager/plugins/plugin_manager.hpp"
#include "pages/create_profile/create_profile_page.hpp"
#include "support/dialog_driver.hpp"
#include "support/fake_loaders.hpp"
#include "support/fake_sign_in.hpp"
#include "support/playable_game.hpp"
#include "support/python_session.hpp"
#include "window/main_window.hpp"

#include <QListWidget>

namespace brackwood {
namespace {

// A row must be an `AccountWidget` for Python whether it was listed before the session began or
// added by a later `create_account`. Repeated lookups must also return the same Python object,
// which the `is` comparison with `_find_account_widget` checks.
TEST(PagesFromPython, AccountRowsAndTheSignInDialogHaveTheirMembers)
{
    TestApp app;
    app.configure<AccountSettings>([](auto& settings) { settings.credentials_save_method = "file"; });
    // Written before the window opens, so that Rowan's row is already listed when the session
    // starts; Blair's is added later by the script.
    write_accounts_file(app.work_dir(), {FakePlayer{.name = "Rowan", .id = "r"}.account()});
    app.open_window();
    // Created after the window on purpose. If it came first, no row would predate the interpreter
    // and the first comparison in the script would lose its meaning.
    PythonSession python(app);
    // Calling a row's delete callback removes the row, while a widget made without that callback
    // reports None for it. The dialog cleans what it is given: "  Refused.  " is shown as
    // "Refused.", a code of None reads back as the empty text, and an error of None hides its
    // label. Progress 35 with "Waiting" becomes "Waiting (35%)". The `indexOf` checks prove that a
    // widget really sits in the layout a plugin would extend, since Qt answers -1 for one that
    // doesn't.
    python.run(R"py(
        from PyQt6.QtWidgets import QVBoxLayout
        from manager.accounts import CreateAccountRequest
        from pages.accounts import AccountWidget, LoginDialog
        page = app.main_window.account_page
        assert isinstance(page.main_layout, QVBoxLayout) and page.main_layout.indexOf(page.account_list) == 0

        def listed():
            rows = page.account_list
            return [rows.itemWidget(rows.item(index)) for index in range(rows.count())]

        # From the first call: a row listed before the interpreter started, then one listed after.
        equal([(type(row), row.account_id) for row in listed()], [(AccountWidget, "r")])
        app.account_manager.create_account(CreateAccountRequest("b", "Blair", "t", "u", "soon", "later"))
        equal([(type(row), row.account_id) for row in listed()], [(AccountWidget, "r"), (AccountWidget, "b")])

        row = listed()[0]
        assert row is page._find_account_widget("r")
        equal((row.account_id, row.account_name.text(), row.status_label.text(), row.layout.indexOf(row.status_label)),
              ("r", "Rowan", "Current", 2))
        row.delete_account_callback()
        assert page._find_account_widget("r") is None
        equal([(type(row), row.account_name.text()) for row in listed()], [(AccountWidget, "Blair")])

        from PyQt6.QtGui import QPixmap
        chosen = []
        made = AccountWidget(app, "m", "Mine", QPixmap(16, 16), "Available", switch_account_callback=lambda: chosen.append(1))
        made.switch_account_callback()
        equal((made.head_icon_label.size().width(), made.delete_account_callback, chosen), (16, None, [1]))

        dialog = LoginDialog(app, page, "ABCD", "  Refused.  ")
        equal((dialog.code, dialog.error_label.text(), dialog.error_label.isHidden()), ("ABCD", "Refused.", False))
        dialog.set_progress(35, "Waiting")
        dialog.set_code(None)
        dialog.set_error_message(None)
        equal((dialog.code, dialog.progress_label.text(), dialog.error_label.isHidden()), ("", "Waiting (35%)", True))
        equal([dialog.center_layout.indexOf(dialog.code_edit), dialog.button_layout.indexOf(dialog.open_browser_button),
               dialog.layout.indexOf(dialog.title_label)], [1, 1, 0])
    )py");
}

// A row has two values, the text it shows and the raw value that lookups use. The test reads both
// from a row that existed before Python started and from one loaded afterwards, because the two
// come to Python at different moments.
TEST(PagesFromPython, VersionRowsCarryTheirIdAlsoWhenListedBeforeTheInterpreterStarted)
{
    StandIn stand_in;
    FakeLoaders loaders{stand_in};
    // Published before the app exists, so the build is there when the page first asks for
    // versions.
    loaders.publish_build({.game_version = "1.21", .build = "0.16.9", .stable = true});
    TestApp app;
    auto* page = app.open_window().create_profile_page;
    // The list fills some time after the window opens. Without this wait, row 0 might not exist
    // yet and selecting it would have no effect.
    ASSERT_TRUE(wait_until([&] { return page->version_list->count() > 0; }));
    // Selected from C++ while no interpreter is running; the script then reads this very row as
    // the current item.
    page->version_list->setCurrentRow(0);

    PythonSession python(app);
    // The game version has equal text and raw value, "1.21" for both, so it couldn't reveal a
    // mix-up. The Fabric build can: it shows "0.16.9 (stable)" but has the raw value "0.16.9".
    // Choosing Fabric in the dropdown is what starts loading the builds, hence the wait before the
    // first one is read. The profile question starts with the suggested name filled in and
    // isolation switched off.
    python.run(R"py(
        page = app.main_window.create_profile_page
        listed = page.version_list.currentItem()
        assert isinstance(listed, page.DisplayListItem) and page.version_list.currentRow() == 0
        equal((listed.display_text, listed.raw_value), ("1.21", "1.21"))

        page.mod_loader_dropdown.setCurrentText("Fabric")
        wait_until(lambda: page.mod_loader_version_list.count() > 0)
        build = page.mod_loader_version_list.item(0)
        equal((type(build), build.display_text, build.raw_value), (page.DisplayListItem, "0.16.9 (stable)", "0.16.9"))

        ask = page.AskProfileInfoDialog(app, "Create Profile", "Fabric 1.21", page)
        equal((ask.windowTitle(), ask.profile_name_label.text(), ask.profile_name_input.text(),
               ask.use_profile_isolation.isChecked()), ("Create Profile", "Profile name:", "Fabric 1.21", False))
    )py");
}

// The button needs a version id to say which Java is required. A row with a raw value is looked up
// by that value alone, a plain item by its text, and an unknown or absent version leads to the
// free choice of a runtime.
TEST(PagesFromPython, InstallJavaLooksUpTheIdOfAVersionRowOrElseTheTextOfAPlainOne)
{
    GameServices services;
    // The inner call publishes the runtime first and its result becomes the version's Java
    // requirement, which the dialog reports as "Java 77 (java-runtime-test)" from the 77.0.1 given
    // here.
    services.publish({.id = "1.21.1", .java_version = services.runtimes.publish("java-runtime-test", "77.0.1")});
    // Never used by name, but it has to stay alive for the whole test, while the script opens one
    // dialog after another.
    const DialogDriver dialogs;
    TestApp app;
    auto* page = app.open_window().create_profile_page;
    // Waits until the page has filled its own list, so that a late answer can't replace the rows
    // the script puts there.
    ASSERT_TRUE(wait_until([&] { return page->version_list->count() > 0; }));
    PythonSession python(app);
    // The third and fourth entries settle which value counts: text "Latest" with raw value
    // "1.21.1" finds Java 77, while text "1.21.1" with raw value "none-such" does not. The index
    // is None for the empty list, as there is nothing to select. Each round remembers the previous
    // dialog and waits for a different object, otherwise it could read the label of the round
    // before.
    python.run(R"py(
        from PyQt6.QtWidgets import QLabel
        page = app.main_window.create_profile_page
        versions = page.version_list
        def row(text, raw_value):
            return lambda request: page.DisplayListItem(versions, text, raw_value)
        required, free = "This version requires Java 77. (java-runtime-test)", "Choose a Mojang Java runtime component to install."
        for items, handler, requirement in [
            (["1.21.1"], None, required),
            (["1.21.1 (mine)"], None, free),
            ([], row("Latest", "1.21.1"), required),
            ([], row("1.21.1", "none-such"), free),
            ([], None, free),
        ]:
            page.signals.update_list.emit(page.UpdateListRequest(versions, items, current_index=0 if items or handler else None,
                                                                 custom_handler=handler))
            before = page.dialog
            page.install_java_button.click()
            wait_until(lambda: page.dialog is not before)
            equal(page.dialog.findChild(QLabel).text(), requirement)
    )py");
}

// An installer can return without an error and still have installed nothing. Two empty documents
// have to be reported as a failed installation, and the page must become usable again.
TEST(PagesFromPython, AnInstallerThatAnswersWithEmptyDocumentsInstalledNothing)
{
    TestApp app;
    app.open_window();
    PythonSession python(app);
    // The wrapper never calls `original`, so nothing is installed, and it accepts any arguments.
    // The create button is disabled as soon as the installation starts and enabled again when it
    // ends; checking only the end would miss a button that was never disabled. The details box
    // must hold exactly two lines, the general failure and then its reason, while the status label
    // repeats the first.
    python.run(R"py(
        context.patch.wrap("game_manager.game_file", "install_forge_like_version", lambda original, *a, **k: ({}, {}))
        page = app.main_window.create_profile_page
        page.handle_forge_profile_create("Mine", "1.21", "1.21-51.0.1")
        dialog = page._forge_install_dialog
        assert not page.create_profile_button.isEnabled()
        wait_until(lambda: not dialog.is_running)
        equal(dialog.details.toPlainText().splitlines(),
              ["Installation failed. See the details below.", "The installer did not return an installed version."])
        equal(dialog.status_label.text(), "Installation failed. See the details below.")
        assert page.create_profile_button.isEnabled()
    )py");
    // Done here while `python` is still in scope, since the script has left a Python function
    // wrapped around the installer.
    app.plugin_manager().shutdown_plugins();
}

// Takes the app, the fake services, the player and the profile helpers from `PlayableGame`, so
// that the script can launch a game as well as inspect pages.
class PromisedToPlugins : public ::testing::Test, public PlayableGame {
protected:
    // GoogleTest calls this after the test body has returned, also when an assertion ended it
    // early, and before the fixture's members are destroyed. `app` is therefore still valid, while
    // the body's local `PythonSession` is already gone.
    void TearDown() override { app.plugin_manager().shutdown_plugins(); }
};

// One long script holds many small promises about arguments and results. They share one app, so
// the order of the list at its end matters: the case that empties the game folder uses the page
// that the editor case before it has opened, and it comes last because it changes the stored
// profile. A failing case is noted by name and the next one still runs, so a single run shows
// every broken promise; a case that fails halfway can still disturb those after it.
TEST_F(PromisedToPlugins, EachTextArgumentAndResultIsTheOneThatPluginsArePromised)
{
    const DialogDriver dialogs;
    // Answers the request for Rowan's head with text in place of a picture. The download itself
    // works, so the failure has to come from reading the image. Name and size in the path must
    // match the script's request, which asks for "Rowan" at 32.
    stand_in.serve("https://api.mcheads.org/head/Rowan/32", "<html>");
    // The script builds the same 10,000 bytes to compute the expected SHA-1, so both sides have to
    // change together. While the jar downloads, progress must carry one steady name made of
    // "client.jar." and eight more characters, 19 in all, and the finished bytes must end up under
    // the plain name.
    stand_in.serve("https://files.example.org/client.jar", std::string(10'000, 'j'));
    // The zeros are appended by count because a string made from a plain literal would end at the
    // first one. The script builds the same 22 bytes for its checksum. Its second library uses the
    // path "../../escape.jar", which from game/libraries would land directly in `tmp`. That one
    // must be skipped with a warning and not counted as failed, while the good library is still
    // downloaded.
    stand_in.serve("https://files.example.org/sound.jar", std::string("PK\x05\x06") + std::string(18, '\0'));
    // Has a game folder of its own, so that its absence can be tested. The launch case passes a
    // copy with the folder set to None and expects the game to start in the temporary folder. The
    // last case clears it in the editor with two spaces: the stored profile then has None, while
    // its launch profile falls back to the app's game folder.
    const auto profile = add_profile({.game_dir = app.work_dir() / "own"});
    // The script removes this profile's creation time from the file and reloads. Its time must
    // then have a time zone like the others, as Python refuses to order times with and without
    // one. It must also not sort before the stamped profile, and reading it twice is part of the
    // comparison.
    const auto unstamped = add_profile({.name = "Unstamped"});
    // The installer, editor and dialog cases work on the pages of this window, so it has to be
    // open before the script runs.
    app.open_window();
    PythonSession python(app);
    // Passed in as variables, because the script is a raw literal into which C++ can't insert
    // values. They must be set before `run`, where the cases read them as globals.
    python.set("profile_id", profile.profile_id);
    // The head request needs the id as well as the name: the name selects the served address
    // above, the id says whose head it is.
    python.set("player_id", player.id);
    python.set("unstamped_id", unstamped.profile_id);
    // The settings case saves a count of 3 and registers the section again with other models.
    // Until `load` is called, both `get` and `save` must raise, so unread data can't be
    // overwritten by defaults; afterwards the count is 3 again and the new field has its default
    // "new". The natives case compares with `is`: an unchanged folder must come back as the same
    // object, text staying text. The rebuild of "bad id" runs on its own thread, and the main
    // thread waits for both the answer and the error signal.
    python.run(R"py(
        import dataclasses, hashlib, importlib

        def a_head_that_is_no_picture():
            accounts, failures = app.account_manager, []
            accounts.head_signal.failed.connect(lambda account_id, message: failures.append(message))
            assert accounts.request_account_head(player_id, "Rowan", 32, True)
            wait_until(lambda: failures)
            equal(failures, ["Downloaded account head is not a supported image."])

        def a_refused_version_document_names_its_version_alone():
            from core_lib.game.version_info import validate_version_manifest
            for document in ({"id": "other", "mainClass": "Main"}, {"id": "1.21"}):
                with raises(ValueError) as caught:
                    validate_version_manifest(document, "1.21")
                equal(str(caught.value), "Invalid manifest for version 1.21")

        def a_client_jars_progress_names_its_staged_sibling():
            from core_lib import download_core_file
            body, heard = b"j" * 10_000, []
            url = "https://files.example.org/client.jar"
            manifest = {"downloads": {"client": {"url": url, "sha1": hashlib.sha1(body).hexdigest()}}}
            target = tmp / "versions/own/client.jar"
            download_core_file(manifest, target, progress_callback=lambda name, percent: heard.append(name))
            assert heard and {len(name) for name in heard} == {len("client.jar.") + 8}, heard
            assert len(set(heard)) == 1 and heard[0].startswith("client.jar.") and target.read_bytes() == body

        def a_style_sheet_is_applied_and_answered_with_the_empty_text():
            from PyQt6.QtWidgets import QWidget
            panel = QWidget()
            equal(app.apply_qss("toolbar.qss", panel.setStyleSheet), "")
            assert "QToolBar" in panel.styleSheet(), panel.styleSheet()
            equal(panel.property("qssRelativePath"), "toolbar.qss")

        def a_library_whose_path_climbs_out_is_skipped_and_the_others_go_on():
            from core_lib.game.library_core import check_libraries_exists_and_verify, download_libraries
            libraries, body = tmp / "game/libraries", b"PK\x05\x06" + bytes(18)
            sound = {"name": "a:sound:1", "path": "a/sound/1/sound-1.jar", "url": "https://files.example.org/sound.jar",
                     "sha1": hashlib.sha1(body).hexdigest()}
            climbing = dict(sound, name="a:climbing:1", path="../../escape.jar")
            app.log_capture_handler.clear()
            fails, successes = download_libraries([climbing, sound], libraries)
            equal((fails, [file.path for file in successes]), ([], [libraries / sound["path"]]))

            (libraries / sound["path"]).unlink()
            other = {"name": "a:other:1", "downloads": {"artifact": dict(sound, name="a:other:1", path="a/other-1.jar")}}
            manifest = {"libraries": [{"name": "a:climbing:1", "downloads": {"artifact": climbing}}, other]}
            equal(check_libraries_exists_and_verify(manifest, libraries), [libraries / "a/other-1.jar"])
            warned = [line for line in app.log_capture_handler.get_messages() if ":WARNING:" in line]
            assert [line for line in warned if line.endswith("Library a:climbing:1 has a path that leaves the "
                                                             "libraries folder: ../../escape.jar. Skipping.")], warned
            assert [line for line in warned if line.endswith("Artifact a:climbing:1 are not valid. Skipping...")], warned
            assert not (tmp / "escape.jar").exists()

        def a_section_registered_again_waits_until_it_is_loaded():
            from typing import Literal
            from manager.settings_models import WarnExtraModel
            class Visits(WarnExtraModel):
                count: int = 0
            class Strict(WarnExtraModel):
                count: Literal["one"] = "one"
            class Grown(WarnExtraModel):
                count: int = 0
                note: str = "new"
            settings = app.settings_manager
            settings.register("visits", Visits)
            settings.set("visits", {"count": 3})
            settings.save()
            for model in (Strict, Grown):
                equal(settings.register("visits", model, replace=True), model)
                for step in (lambda: settings.get("visits"), settings.save):
                    with raises(Exception, "not been loaded"):
                        step()
            settings.load()
            equal((settings.get("visits", Grown).count, settings.get("visits", Grown).note), (3, "new"))

        def an_invalid_version_id_is_refused_before_anything_is_asked():
            import threading
            errors, answers = [], []
            app.widget_manager.signal.show_error_message.connect(errors.append)
            rebuild = app.game_manager.manifest.rebuild_missing_version_manifest
            threading.Thread(target=lambda: answers.append(rebuild("bad id"))).start()
            wait_until(lambda: answers and errors)
            equal((answers, errors), ([None], ["Unable to rebuild the manifest for bad id: Invalid version ID: bad id"]))

        def a_profile_without_a_stored_creation_time_sorts_with_the_others():
            import json
            path = app.profile_manager.path
            document = json.loads(path.read_text())
            del document["profiles"][unstamped_id]["created"]
            path.write_text(json.dumps(document))
            context.get_api("launcher.profiles.reload")()
            get = app.profile_manager.get_profile
            times = [get(profile_id).created, get(unstamped_id).created, get(unstamped_id).created]
            assert all(when.tzinfo for when in times), times
            equal(sorted(times)[0], times[0])

        def an_unchanged_natives_folder_is_the_very_value_passed():
            from core_lib.game.library_core import locate_natives_extract_dir, locate_natives_extract_dir_by_manifest
            text, path, placeholder = "natives", tmp / "natives", "-Djava.library.path=${natives_directory}"
            assert locate_natives_extract_dir([], text) is text
            assert locate_natives_extract_dir([placeholder], path) is path
            assert locate_natives_extract_dir_by_manifest({}, path) is path
            equal(locate_natives_extract_dir([placeholder + "/x"], path), path.resolve() / "x")

        def a_file_question_may_have_no_message():
            from manager.widget import SelectPathRequest
            request = SelectPathRequest("Pick a jar", None, "Jars (*.jar)")
            equal((request.title, request.filter), ("Pick a jar", "Jars (*.jar)"))

        def a_launch_profile_without_a_game_folder_starts_in_the_temporary_one():
            results, launch = [], app.game_manager.launch
            launch.signal.finished.connect(lambda launched, result: results.append(result))
            own = dataclasses.replace(app.profile_manager.get_launch_profile(profile_id), game_dir=None)
            assert own.game_dir is None and launch.start_launch_task(own)
            wait_until(lambda: results)
            assert results[0].success, results[0].error_message
            results[0].process.wait()
            assert (app.temp_dir / "minecraft/fake-game-report.txt").is_file()

        def an_installer_patch_may_take_its_arguments_by_name_alone():
            seen = []
            def install(original, *, loader_name, minecraft_version, loader_version, **callbacks):
                seen.append((loader_name, minecraft_version, loader_version, sorted(callbacks)))
                return None, None
            context.patch.wrap("game_manager.game_file", "install_forge_like_version", install)
            page = app.main_window.create_profile_page
            page.handle_forge_profile_create("Mine", "1.21", "1.21-51.0.1")
            wait_until(lambda: not page._forge_install_dialog.is_running)
            equal(seen, [("forge", "1.21", "1.21-51.0.1", ["error_callback", "progress_callback", "status_callback"])])

        def the_pages_modules_hold_their_names():
            held = {
                "pages.process_log": ["ProcessLogWindow", "process_log_output", "create_process_log_widget"],
                "pages.account": ["AccountPage", "AccountWidget", "LoginDialog"],
                "pages.create_profile": ["CreateProfilePage"],
                "pages.forge_profile_install_dialog": ["ForgeProfileInstallDialog"],
                "pages.install_java_dialog": ["InstallJavaDialog"],
                "pages.loader_errors": ["format_unsupported_loader_version"],
                "pages.add_modded_version": ["AddModdedVersionDialog"],
                "pages.manage_profile": ["ManageProfilePage", "ManageProfileItem"],
                "pages.plugins": ["PluginsDialog"],
                "pages.launch_profile": ["LaunchProfilePage", "ProfileButton", "ProfileListItem", "ProfilePopup"],
                "core_lib.qt.metrics": ["SPACE_S", "SPACE_L", "ICON_M"],
            }
            equal([f"{module}.{name}" for module, names in held.items() for name in names
                   if not hasattr(importlib.import_module(module), name)], [])

            from manager.game import JavaRuntime
            from pages.install_java_dialog import InstallJavaDialog
            dialog, heard = InstallJavaDialog(app), []
            dialog.runtime_installed.connect(heard.append)
            runtime = JavaRuntime("own", 21, "21.0.1", tmp / "java/bin/java", tmp / "java", "custom")
            dialog.runtime_installed.emit(runtime)
            equal(heard, [runtime])

            from pages.forge_profile_install_dialog import INSTALL_STAGES
            stages = list(INSTALL_STAGES.items())
            equal((len(stages), stages[0], stages[-1]), (12, ("validating installation request", "Validating installation "
                  "request..."), ("creating the profile", "Creating the launch profile...")))

            from pages.plugins import PluginsDialog
            dialog = PluginsDialog(app, app.plugin_manager)
            total = len(app.plugin_manager.plugins)
            equal((dialog.count_label.text(), sorted(dialog.field_values), type(dialog.field_labels["Version"]).__name__),
                  (f"{total} of {total} plugins", ["Group", "Location", "Plugin ID", "Required API version", "Version"],
                   "QLabel"))

            from core_lib.common.exception import LoaderUnsupportedSpecificVersion
            from pages.loader_errors import format_unsupported_loader_version
            error = LoaderUnsupportedSpecificVersion("neoforge", "1.20.1")
            equal(importlib.import_module("pages.loader_errors").__doc__,
                  "Presentation of structured loader errors shared by loader selection views.")
            equal(format_unsupported_loader_version(error, app.tr_text), "NeoForge does not support Minecraft 1.20.1.")
            equal(format_unsupported_loader_version(error, lambda text, **values: (text, values)),
                  ("{loader} does not support Minecraft {version}.", {"loader": "NeoForge", "version": "1.20.1"}))

        def a_plugin_makes_the_loader_dialog_with_its_arguments_and_reads_them_back():
            from pages.forge_profile_install_dialog import ForgeProfileInstallDialog
            installed = {"id": "1.21-neoforge-21.0.1", "inheritsFrom": "1.21", "type": "release"}
            context.patch.wrap("game_manager.game_file", "install_forge_like_version",
                               lambda original, **named: ({"id": "1.21", "type": "release"}, installed))
            own = tmp / "dialled"
            with raises(TypeError):
                ForgeProfileInstallDialog(app, "neoforge", "1.21", "21.0.1", "Dialled", True, None, own)
            dialog = ForgeProfileInstallDialog(app, "neoforge", "1.21", "21.0.1", "Dialled", True, app.main_window,
                                               profile_dir=own)
            equal((dialog.loader_name, dialog.minecraft_version, dialog.loader_version, dialog.profile_name,
                   dialog.switch_to_current, dialog.profile_dir, dialog.is_running),
                  ("neoforge", "1.21", "21.0.1", "Dialled", True, own, True))
            equal((dialog.app is app, dialog.parent() is app.main_window, dialog.windowTitle(),
                   dialog.details_label.text(), dialog.close_button.isEnabled()),
                  (True, True, "Install NeoForge", "Installation details", False))
            dialog.start()
            wait_until(lambda: not dialog.is_running)
            made = app.profile_manager.get_profile(context.get_api("launcher.profiles.current_id")())
            equal((made.name, made.version_id, made.game_dir), ("Dialled", installed["id"], own))
            equal(dialog.status_label.text(), f"Profile {made.id} successfully created.")

            bare, heard = ForgeProfileInstallDialog(app, "forge", "1.21", "1.21-51.0.1"), []
            equal((bare.profile_name, bare.profile_dir, bare.switch_to_current, bare.parent(), bare.windowTitle()),
                  (None, None, False, None, "Install Forge"))
            bare.version_installed.connect(heard.append)
            bare.start()
            wait_until(lambda: heard)
            equal((heard, bare.status_label.text()), ([installed["id"]], f"Added version {installed['id']}."))

        def the_profile_editor_is_one_form_with_each_label_above_its_field():
            from PyQt6.QtWidgets import QFormLayout
            app.main_window.open_manage_profile_page.click()
            page = app.main_window.manage_profile_page
            page.select_profile(app.profile_manager.get_profile(profile_id))
            wait_until(page.version_dropdown.isVisible)
            forms = page.editor.findChildren(QFormLayout)
            equal(len(forms), 1)
            form, role = forms[0], QFormLayout.ItemRole
            equal((form.rowWrapPolicy(), form.fieldGrowthPolicy(), form.verticalSpacing()),
                  (QFormLayout.RowWrapPolicy.WrapAllRows, QFormLayout.FieldGrowthPolicy.ExpandingFieldsGrow, 12))
            rows = [(form.itemAt(row, role.LabelRole), form.itemAt(row, role.FieldRole)) for row in range(form.rowCount())]
            equal([label.widget().text() for label, _ in rows],
                  ["Type", "Version", "Game directory", "Java arguments", "Resolution"])
            equal([field.widget() for _, field in rows[:4]],
                  [page.type_dropdown, page.version_dropdown, page.game_dir_edit, page.java_args_edit])
            resolution = rows[4][1].layout()
            equal([resolution.itemAt(index).widget() for index in (0, 2)], [page.width_spin, page.height_spin])
            assert all(label.geometry().bottom() < field.geometry().top() for label, field in rows)
            equal(page.version_dropdown.width(), page.game_dir_edit.width())

        def an_emptied_game_folder_saves_the_profile_without_one():
            page = app.main_window.manage_profile_page
            page.select_profile(app.profile_manager.get_profile(profile_id))
            page.game_dir_edit.setText("  ")
            page.save_profile()
            equal(app.profile_manager.get_profile(profile_id).game_dir, None)
            equal(app.profile_manager.get_launch_profile(profile_id).game_dir, app.game_dir)

        failed = []
        for case in [a_head_that_is_no_picture, a_refused_version_document_names_its_version_alone,
                     a_client_jars_progress_names_its_staged_sibling,
                     a_style_sheet_is_applied_and_answered_with_the_empty_text,
                     a_library_whose_path_climbs_out_is_skipped_and_the_others_go_on,
                     a_section_registered_again_waits_until_it_is_loaded,
                     an_invalid_version_id_is_refused_before_anything_is_asked,
                     a_profile_without_a_stored_creation_time_sorts_with_the_others,
                     an_unchanged_natives_folder_is_the_very_value_passed, a_file_question_may_have_no_message,
                     a_launch_profile_without_a_game_folder_starts_in_the_temporary_one,
                     an_installer_patch_may_take_its_arguments_by_name_alone, the_pages_modules_hold_their_names,
                     a_plugin_makes_the_loader_dialog_with_its_arguments_and_reads_them_back,
                     the_profile_editor_is_one_form_with_each_label_above_its_field,
                     an_emptied_game_folder_saves_the_profile_without_one]:
            try:
                case()
            except Exception as error:
                failed.append(f"{case.__name__}: {type(error).__name__}: {error}")
        assert not failed, "\n".join(failed)
    )py");
}

// Search and order in the plugins dialog must equal what Python's `casefold` gives, and the names
// that plugins import from the settings page must exist with the expected content. Expected lists
// are computed in the script from the loaded plugins, with a few results written out as a second
// check.
TEST(PagesFromPython, ThePluginsDialogAndTheSettingsPageGivePluginsTheirNames)
{
    TestApp app;
    // Each name tests one folding rule. "Straße" and "Strasse" both fold to "strasse", so either
    // spelling finds both, and as equals they stay in load order. The dotless letters of "Kırmızı"
    // do not fold to i, so "kirmizi" finds nothing. "İstanbul" folds to an i followed by a
    // combining dot, so plain "istanbul" misses it. The wide letter in "Ａpple" never equals an
    // ordinary a. The emoji must sort last by code point, although its UTF-16 units are smaller
    // than the wide letter's.
    for (const auto& [id, name] : std::map<std::string, std::string>{{"red", "Kırmızı"},
                                                                     {"road", "Straße"},
                                                                     {"lane", "Strasse"},
                                                                     {"city", "İstanbul"},
                                                                     {"wide", "Ａpple"},
                                                                     {"smile", "😀 Smile"},
                                                                     {"plain", "apple"}})
        write_plugin(app.plugins_dir(), id, "def setup(context): pass", fmt::format("name = '{}'", name));
    // Plugins are written to disk first and loaded here, before the window opens, so the dialog
    // finds them all when the script clicks its card.
    app.plugin_manager().load_plugins();
    app.open_window();
    PythonSession python(app);
    // `listed` blocks the search field's signals while it sets the text, so only the explicit
    // `refresh_plugins` call can change the rows. The query " TEST ROAD " is trimmed and folded,
    // and matches because name, group and id are joined by spaces into "Straße test road". The
    // slots are called with extra positional and named arguments, since a signal may pass its own.
    // Retranslating the settings page builds a new general page, so an old reference to it goes
    // stale. The dialog is closed before the final assertion, so this happens even if cases
    // failed.
    python.run(R"py(
        from PyQt6.QtWidgets import QDialog, QLabel, QPushButton, QVBoxLayout
        from pages.plugins import PluginsDialog
        from pages.settings import (COMPATIBILITY_MODE_LABELS, CREDENTIALS_SAVE_METHODS, LANGUAGE_LABELS,
                                    LAUNCH_ACTION_LABELS, POSITION_LABELS, SettingsItem, SettingsSubPage)
        page = app.main_window.settings_page

        def the_card_opens_a_plugins_dialog():
            card = next(button for button in page.main_page.findChildren(QPushButton)
                        if button.accessibleName() == "Plugins")
            card.click()
            dialog = page.findChild(QDialog)
            assert isinstance(dialog, PluginsDialog), type(dialog)
            return dialog

        dialog = the_card_opens_a_plugins_dialog()

        def listed(query):
            # Refreshed only by the plugin's own call, which passes the text as `textChanged` would.
            dialog.search_edit.blockSignals(True)
            dialog.search_edit.setText(query)
            dialog.search_edit.blockSignals(False)
            dialog.refresh_plugins(query)
            return [dialog.plugin_list.item(row).text().split("\n")[0] for row in range(dialog.plugin_list.count())]

        def search_and_order_fold_case_as_python_does():
            ordered = sorted(app.plugin_manager.plugins, key=lambda plugin: plugin.name.casefold())
            def found(query):
                folded = query.strip().casefold()
                return [plugin.name for plugin in ordered
                        if folded in f"{plugin.name} {plugin.group} {plugin.id}".casefold()]
            queries = ["", "kirmizi", "KIRMIZI", "KIRMIZI".lower(), "kırmızı", "STRASSE", "ß", "SS", "İSTANBUL",
                       "istanbul", "ＡＰＰＬＥ", "apple", "😀", " TEST ROAD "]
            equal([(query, listed(query)) for query in queries], [(query, found(query)) for query in queries])
            # The issue's own examples, and the code point order that puts "ａ" (U+FF41) before "😀" (U+1F600).
            equal([listed("kirmizi"), listed("KIRMIZI"), listed("STRASSE")], [[], [], ["Strasse", "Straße"]])
            names = listed("")
            assert names.index("apple") < names.index("Ａpple") < names.index("😀 Smile") == len(names) - 1, names

        def the_rows_of_metadata_keep_their_order():
            titles = ["Version", "Plugin ID", "Group", "Required API version", "Location"]
            listed("road")
            equal(([label.text() for label in dialog.field_labels.values()], list(dialog.field_values)), (titles, titles))
            equal([label.text() for label in dialog.field_values.values()][:3], ["1.0.0", "road", "test"])

        def the_slots_take_whatever_a_signal_passes():
            dialog.setWindowTitle("changed")
            dialog.filter_combo.currentIndexChanged.connect(dialog.retranslate_ui)
            dialog.filter_combo.setCurrentIndex(2)
            equal(dialog.windowTitle(), "Plugins")
            dialog.filter_combo.setCurrentIndex(0)
            dialog.refresh_plugins("text", 1, plugin=None)
            dialog.retranslate_ui("en", emit=True)
            before = page.general_page
            page.retranslate_ui("en", True, value=None)
            assert page.general_page is not before
            app.main_window.retranslate_ui("en", value=None)

        def the_settings_page_offers_its_blocks_and_tables():
            choices = context.get_api("launcher.settings.choices")
            for table, section, field in [(LANGUAGE_LABELS, "general", "language"),
                                          (POSITION_LABELS, "page-bar", "page_bar_position"),
                                          (CREDENTIALS_SAVE_METHODS, "account", "credentials_save_method"),
                                          (COMPATIBILITY_MODE_LABELS, "general", "compatibility_mode"),
                                          (LAUNCH_ACTION_LABELS, "game", "action_after_launch")]:
                equal(list(table), list(choices(section, field)))
            equal((LANGUAGE_LABELS["zh-TW"], POSITION_LABELS["bottom"], CREDENTIALS_SAVE_METHODS["file"],
                   COMPATIBILITY_MODE_LABELS["official-launcher"], LAUNCH_ACTION_LABELS["stay-open"]),
                  ("Chinese (Traditional)", "Bottom", "Save as a regular file", "Minecraft Launcher", "Keep launcher open"))

            card, bare = SettingsItem("Mine", "What it does"), SettingsItem("Bare")
            equal([(card.objectName(), [(label.objectName(), label.text()) for label in card.findChildren(QLabel)]),
                   len(bare.findChildren(QLabel))],
                  [("settingsItem", [("settingsItemTitle", "Mine"), ("settingsItemDescription", "What it does")]), 1])

            backs = []
            sub_page = SettingsSubPage("Mine", lambda: backs.append("back"))
            sub_page.add_section_title("First")
            sub_page.add_section_title("Second")
            sub_page.findChild(QPushButton, "settingsBackButton").click()
            equal((backs, sub_page.objectName(), sub_page.content_layout.count(),
                   [label.text() for label in sub_page.findChildren(QLabel, "settingsSectionTitle")]),
                  (["back"], "settingsSubPage", 3, ["First", "Second"]))
            log_page = SettingsSubPage("Log", None, expand_content=True)
            log_page.findChild(QPushButton, "settingsBackButton").click()
            assert isinstance(page.general_page, SettingsSubPage) and isinstance(page.general_page.content_layout,
                                                                                 QVBoxLayout)

        failed = []
        for case in [search_and_order_fold_case_as_python_does, the_rows_of_metadata_keep_their_order,
                     the_slots_take_whatever_a_signal_passes, the_settings_page_offers_its_blocks_and_tables]:
            try:
                case()
            except Exception as error:
                failed.append(f"{case.__name__}: {type(error).__name__}: {error}")
        dialog.close()
        assert not failed, "\n".join(failed)
    )py");
}

} // namespace
} // namespace brackwood
