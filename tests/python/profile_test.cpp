/*
 * Runs Python scripts against the profile modules that a plugin imports, covering both the
 * functions in core, which work on plain dicts, and the live manager of the running application.
 * The fixture's constructor loads the shared names into the session, and the test bodies then send
 * their own scripts to that session. Most checks are made in Python. Where the C++ side matters
 * too, a test prepares dialogs, files or a patch first and afterwards looks at the recorded
 * errors, the profile list or the folders. Failing calls are checked for their result or
 * exception, and often for what they leave behind on disk and in memory.
 */
#include "manager/profiles/profile_manager.hpp"
#include "support/dialog_driver.hpp"
#include "support/python_session.hpp"

namespace brackwood {
namespace {

class PythonProfiles : public PythonTest {
protected:
    PythonProfiles()
    {
        // Names bound here stay visible to later run calls, so the tests use core, manager and the
        // request types without importing them. The two names with a leading underscore get their
        // own import line because a star import skips such names by default.
        python.run(R"py(
            import json
            from datetime import datetime, timedelta, timezone
            from core_lib.common.exception import *
            from core_lib.game import profile as core
            from manager.profile import *
            from manager.profile import _UNSET, _profile_icon
            manager = app.profile_manager
        )py");
    }
};

// Identity checks with "is" matter here: the functions must edit the caller's own dicts, not
// copies, so a plugin that still holds a record sees the change in it.
TEST_F(PythonProfiles, DocumentFunctionsWorkOnThePluginsOwnDicts)
{
    // A time keeps the offset it was given: 08:00 at +08:00 is stored as such and not turned into
    // midnight UTC, while the current time is written with a Z. With fix_wrong the unusable
    // resolution "big" is dropped from the record itself. The copy becomes current before the
    // first profile is removed, so the last played id still names an existing profile. The entry
    // "bad" is deleted by the validity check, which therefore changes the document it looks at.
    python.run(R"py(
        document, first = core.create_profile("1.21", "release", name="森林", resolution={"width": 8, "height": 6})
        assert core.create_profile("1.8", "release", profiles=document)[0] is document
        assert core.list_profiles(document) is document["profiles"]
        assert core.get_profile(document, first) is document["profiles"][first]

        own = {"name": "Own", "lastVersionId": "1.20"}
        same, added = core.add_profile(document, own)
        assert same is document and document["profiles"][added] is own
        core.set_last_used_time(document, added, datetime(2024, 3, 1, 8, tzinfo=timezone(timedelta(hours=8))))
        equal(own["lastUsed"], "2024-03-01T08:00:00+08:00")
        core.set_last_used_time_to_current(document, added)
        assert own["lastUsed"].endswith("Z")

        odd = {"name": "Odd", "lastVersionId": "1.19", "resolution": "big"}
        assert not core.is_profile_valid(odd)
        equal(core.update_profile(document, added, odd, fix_wrong=True), (document, added))
        assert document["profiles"][added] is odd and "resolution" not in odd

        copy = core.duplicate_profile(document, first)
        core.set_current_profile_id(document, copy)
        core.remove_profile(document, first)
        equal(core.get_last_played_profile_id(document), copy)
        assert core.get_last_played_profile_id is core.get_current_profile_id
        assert not core.is_profile_exists(document, first)
        with raises(ProfileKeyNotFoundException, "not found."):
            core.get_profile(document, first)

        document["profiles"]["bad"] = 1
        assert core.is_profiles_valid(document, ignore_invalid_profile=True) and "bad" not in document["profiles"]
        core.create_or_save_profile_file(document, tmp / "profiles.json")
        equal(core.read_profile_file(str(tmp / "profiles.json")), document)
        with raises(ProfileSaveException, "already exists"):
            core.create_or_save_profile_file(core.get_profile_sample(), tmp / "profiles.json", overwrite=False)
    )py");
}

TEST_F(PythonProfiles, AProfileObjectGoesToARecordAndBack)
{
    // A creation time given as a string passes through unchanged, and a datetime without a zone is
    // written without an offset. An absent resolution gets no key in the record and reads back as
    // an empty dict; the game directory goes in as a Path and comes back as a string. A value that
    // is neither text nor a time, such as 5, raises a TypeError naming the field.
    python.run(R"py(
        made = core.Profile("1.21", "as written", datetime(2024, 3, 1), game_dir=Path("a/b"), type_raw="release")
        record = core.create_profile_data_from_object(p=made)
        equal(record, {"name": "", "created": "as written", "gameDir": "a/b", "lastVersionId": "1.21",
                       "type": "release", "javaArgs": "", "icon": "", "lastUsed": "2024-03-01T00:00:00"})

        read = core.convert_profile_data_to_object({"profiles": {"id": record}}, "id")
        equal((read.last_used, read.game_dir, read.resolution, read.type), (made.last_used, "a/b", {}, "release"))
        made.created = 5
        with raises(TypeError, '"created"'):
            core.create_profile_data_from_object(made)
    )py");
}

// Follows one profile through creation, update, duplication, icon change and removal, so each step
// depends on the state left by the one before it.
TEST_F(PythonProfiles, TheManagerTakesAndGivesRecordsAndSignalsItsEdits)
{
    // A field left out of an update is _UNSET and keeps its value, while None clears it: the game
    // directory stays tmp but the resolution goes from (854, 480) to None. The summary in detail
    // is read-only and still serves for sorting after the update; by name, "0" comes before "A",
    // so the duplicate leads. Removing the current profile signals None, which is why current ends
    // as [first, None].
    python.run(R"py(
        current = []
        manager.current_profile_changed.connect(current.append)
        first = manager.create_profile(CreateProfileRequest("A", "1.21", game_dir=tmp, resolution=(854, 480)))
        assert manager.set_current_profile(first) and manager.update_last_used_time(first)
        detail = manager.get_profile(first)
        assert isinstance(detail, ProfileSummary) and detail.last_used.tzinfo == timezone.utc
        with raises(AttributeError, "name"):
            detail.name = "B"

        assert UpdateProfileRequest().game_dir is _UNSET
        assert manager.update_profile(first, UpdateProfileRequest(java_args="-Xmx1G", resolution=None))
        equal(manager.get_launch_profile(first), LaunchProfile("A", "A", first, "1.21", "custom", tmp, "-Xmx1G", None))

        second = manager.duplicate_profile(first, new_name="0")
        equal([each.id for each in manager.list_profiles()], [first, second])
        equal([each.id for each in sort_profile_summaries([detail, *manager.list_profiles()[1:]], "ByName")],
              [second, first])
        assert _profile_icon("", app.icon_dir).pixmap(128).save(str(tmp / "icon.png"))
        assert not manager.update_profile_icon(second, tmp / "icon.png", lambda path: (False, None))
        assert manager.update_profile_icon(second, tmp / "icon.png")

        assert manager.remove_profile(first)
        equal(current, [first, None])
        equal(manager.load(return_value=True), (True, core.read_profile_file(manager.path)))
        equal(manager.path, app.work_dir / DEFAuLT_PROFILE_RELATIVE_PATH)
    )py");
    // The one error comes from the checker that returned (False, None) for a valid PNG. An exact
    // match also shows that the other calls in the script reported nothing.
    EXPECT_THAT(app.ui().errors(), ElementsAre("Image format is not supported."));
}

TEST_F(PythonProfiles, ValuesOfTheWrongKindFailValidationWithoutRaising)
{
    // The request types accept values of any kind, and validation collects every problem instead
    // of stopping at the first; comparing a list of items fixes the order of the fields too. True
    // is an int in Python, so (True, 6) would count as a width of 1 if booleans were not ruled
    // out. The list [8, 6] is refused although it holds two good numbers, whereas a tuple is
    // accepted. Empty Java arguments and an empty icon are valid in an update.
    python.run(R"py(
        result = ProfileManager.validate(CreateProfileRequest(1, "1.21", java_args=2, game_dir=3, resolution=(True, 6)))
        assert not result.is_valid
        equal(list(result.errors.items()), [
            ("name", "Profile name cannot be empty."),
            ("java_args", "Java arguments must be a string."),
            ("game_dir", "Game directory is invalid."),
            ("resolution", "Resolution width and height must be positive integers."),
        ])
        equal(manager.validate(CreateProfileRequest("A", "1.21", resolution=[8, 6])),
              ValidationResult({"resolution": "Resolution must contain width and height."}))
        assert manager.validate_update(UpdateProfileRequest("A", "1.21", "custom", java_args="", icon="")).is_valid
    )py");
}

// A plugin's patch must also take effect when C++ code calls the manager, not just when Python
// does.
TEST_F(PythonProfiles, TheLaunchersOwnEditsGoThroughAPatchOfSave)
{
    auto& profiles = app.profile_manager();
    // The replacement returns a function that takes it back. It is kept as a global so that a
    // later run call can reach it.
    python.run(R"py(
        def refuse(*args, **kwargs):
            raise OSError("read-only")
        undo = context.patch.replace("profile_manager", "save", refuse)
    )py");
    EXPECT_FALSE(profiles.create_profile({.name = "A", .version_id = "1.21"}));
    // A profile whose save failed must not stay in memory, or the list would show something that
    // is not on disk.
    EXPECT_THAT(profiles.list_profiles(), IsEmpty());
    EXPECT_THAT(app.ui().errors(), ElementsAre(HasSubstr("read-only")));

    // Without this the next creation would be refused as well; its success shows that the original
    // save is back in place.
    python.run("undo()");
    EXPECT_TRUE(profiles.create_profile({.name = "A", .version_id = "1.21"}));
}

TEST_F(PythonProfiles, AWorkerMayQueryDuringEditsButNotEdit)
{
    // The profile starts as "0" and is renamed to "0" up to "19", so any name the worker reads
    // must be among those twenty. The GUI thread blocks in names.result(), so a query that had to
    // wait for that thread would hang here. The refused removal raises in the worker, and result()
    // raises it again in the main script.
    python.run(R"py(
        from concurrent.futures import ThreadPoolExecutor
        first = manager.create_profile(CreateProfileRequest("0", "1.21"))
        with ThreadPoolExecutor(1) as worker:
            names = worker.submit(lambda: {manager.get_profile(first).name for _ in range(500)})
            for index in range(20):
                manager.update_profile(first, UpdateProfileRequest(name=str(index)))
            assert names.result() <= set(map(str, range(20)))
            with raises(RuntimeError, "GUI thread"):
                worker.submit(manager.remove_profile, first).result()
    )py");
}

TEST_F(PythonProfiles, FilesThatCannotBeReadOrWrittenRaiseTheProfileErrors)
{
    // The first file holds valid JSON behind a UTF-8 byte order mark, which the reader refuses. In
    // the second case the name is a lone surrogate, which a Python string can hold but UTF-8
    // cannot encode. The final assert checks that the failed save leaves no partial file under the
    // target name.
    python.run(R"py(
        bom = tmp / "bom.json"
        bom.write_bytes(b"\xef\xbb\xbf" + json.dumps(core.get_profile_sample()).encode())
        unencodable = core.get_profile_sample()
        unencodable["profiles"]["a"] = {"name": "\udc80", "lastVersionId": "1.21"}
        for call, error, message in [
            (lambda: core.read_profile_file(bom), ProfileLoadException, "Unable to read profile file: "),
            (lambda: core.create_or_save_profile_file(unencodable, tmp / "saved.json"), ProfileSaveException,
             "Unable to create profile file: "),
        ]:
            with raises(error, message):
                call()
        assert not (tmp / "saved.json").exists()
    )py");
}

TEST_F(PythonProfiles, ANumberThatJsonCannotHoldFailsTheSaveAndLeavesTheFilesAsTheyWere)
{
    // Python's json module writes NaN and infinities by default, though JSON has no such numbers,
    // so the save has to refuse them itself. Three numbers in two places make six attempts, each
    // on a fresh document, with the number nested in a list and a dict to show that the check goes
    // deep. Comparing the whole folder byte by byte would also reveal a replaced backup or a
    // leftover temporary file.
    python.run(R"py(
        for _ in range(2):  # The second makes a backup.
            core.create_or_save_profile_file(core.get_profile_sample(), tmp / "saved.json")
        before = {path.name: path.read_bytes() for path in tmp.iterdir()}
        for number in [float("nan"), float("inf"), -float("inf")]:
            for where in [lambda document: document["settings"], lambda document: document["profiles"]["a"]]:
                document = core.get_profile_sample() | {"profiles": {"a": {"name": "A", "lastVersionId": "1.21"}}}
                where(document)["odd"] = [{"deep": number}]
                with raises(ProfileSaveException, "Unable to create profile file: "):
                    core.create_or_save_profile_file(document, tmp / "saved.json")
                equal({path.name: path.read_bytes() for path in tmp.iterdir()}, before)
    )py");
}

// A wrong value from a plugin must end in a message and an empty result, not in an exception.
TEST_F(PythonProfiles, ValuesOfTheWrongKindAreRefusedWithTheManagersMessages)
{
    // Calls that would give an id or an object return None on failure, the others False. Each call
    // pops its own message, and the final check that shown is empty proves there was just one per
    // call, even where two problems are joined by a newline. Asking contains about None is no
    // error and shows nothing.
    python.run(R"py(
        first = manager.create_profile(CreateProfileRequest("A", "1.21"))
        shown = []
        app.widget_manager.signal.show_error_message.connect(shown.append)
        for call, result, message in [
            (lambda: manager.create_profile(CreateProfileRequest(1, "1.21")), None, "Profile name cannot be empty."),
            (lambda: manager.create_profile(CreateProfileRequest("B", "1.21", java_args=2, resolution=[1, 2])), None,
             "Java arguments must be a string.\nResolution must contain width and height."),
            (lambda: manager.update_profile(first, UpdateProfileRequest(name=5)), False,
             "Unable to update profile: Profile name cannot be empty."),
            (lambda: manager.update_profile(first, UpdateProfileRequest(game_dir=7)), False,
             "Unable to update profile: Game directory is invalid."),
            (lambda: manager.update_profile(None, UpdateProfileRequest(name="B")), False, "Profile ID None does not exist."),
            (lambda: manager.remove_profile(None), False, "Profile ID None does not exist."),
            (lambda: manager.duplicate_profile(None), None, "Profile ID None does not exist."),
            (lambda: manager.get_profile(None), None, "Profile ID None does not exist."),
            (lambda: manager.get_launch_profile(None), None, "Profile ID None does not exist."),
            (lambda: manager.update_last_used_time(None), False,
             "Unable to set last used time for profile ID: An error occurred while processing profile."),
        ]:
            equal(call(), result)
            equal(shown.pop(), message)
        assert not manager.contains(None) and not shown
        equal([each.name for each in manager.list_profiles()], ["A"])
    )py");
}

// Pins down the order of the icon checks, which decides the message a user sees when several
// things are wrong at once.
TEST_F(PythonProfiles, AnIconIsCheckedStepByStepAlsoWithoutAnId)
{
    // With None as the id, the file, its format and its size are looked at first and the missing
    // profile is reported last, so the 256 by 256 image still brings the resize notice. An unknown
    // id such as "gone" is reported before the absent file. Pending events are processed before
    // comparing, so that queued messages have arrived. The file is read and the change signal
    // connected after the creation, so neither includes it.
    python.run(R"py(
        from PyQt6.QtGui import QImage
        first = manager.create_profile(CreateProfileRequest("A", "1.21"))
        stored = manager.path.read_bytes()
        large = QImage(256, 256, QImage.Format.Format_RGB32)
        large.fill(0)
        assert large.save(str(tmp / "large.png"))
        (tmp / "text.png").write_text("text")
        signal, shown, changes = app.widget_manager.signal, [], []
        signal.show_error_message.connect(lambda text: shown.append(("error", text)))
        signal.show_info_message.connect(lambda text: shown.append(("info", "resized" if "resized" in text else text)))
        manager.profiles_changed.connect(lambda: changes.append(1))
        for profile_id, name, messages in [
            (None, "absent.png", [("error", "Image file does not exist or is not a file")]),
            (None, "text.png", [("error", "Image format is not supported.")]),
            (None, "large.png", [("info", "resized"), ("error", "Profile ID None does not exist.")]),
            ("gone", "absent.png", [("error", "Profile ID gone does not exist.")]),
            (first, "absent.png", [("error", "Image file does not exist or is not a file")]),
        ]:
            equal(manager.update_profile_icon(profile_id, tmp / name), False)
            app.processEvents()
            equal(shown, messages)
            shown.clear()
        equal((manager.path.read_bytes(), changes), (stored, []))
    )py");
}

TEST_F(PythonProfiles, AFormatCheckerThatCannotBeCalledSupportsNoFormat)
{
    // A format counts as supported only if the checker returns True together with a format name;
    // half an answer, such as (True, None) or (False, "png"), is refused. None passed explicitly
    // does not select the default checker. An exception inside the checker is shown with its own
    // text. Each checker is passed once by position and once by keyword, hence messages * 2. The
    // accepting row comes last, so the stored data URL can only stem from it.
    python.run(R"py(
        from PyQt6.QtGui import QImage
        first = manager.create_profile(CreateProfileRequest("A", "1.21"))
        image = QImage(128, 128, QImage.Format.Format_RGB32)
        image.fill(0)
        assert image.save(str(tmp / "icon.png"))
        shown = []
        app.widget_manager.signal.show_error_message.connect(shown.append)
        for checker, result, messages in [
            (None, False, ["Image format is not supported."]),
            (42, False, ["Image format is not supported."]),
            ("png", False, ["Image format is not supported."]),
            (lambda path: (True, None), False, ["Image format is not supported."]),
            (lambda path: (False, "png"), False, ["Image format is not supported."]),
            (lambda path: 1 / 0, False, ["division by zero"]),
            (lambda path: (True, "png"), True, []),
        ]:
            equal(manager.update_profile_icon(first, tmp / "icon.png", checker), result)
            equal(manager.update_profile_icon(first, tmp / "icon.png", format_checker=checker), result)
            app.processEvents()
            equal(shown, messages * 2)
            shown.clear()
        assert manager.get_profile(first).icon.startswith("data:image/png;base64,")
    )py");
}

TEST_F(PythonProfiles, TheContainsServiceAnswersWithoutShowingAnError)
{
    // The listener is connected before both queries, so the last check covers the known id as well
    // as the unknown one, for which get_profile would show an error.
    python.run(R"py(
        shown = []
        app.widget_manager.signal.show_error_message.connect(shown.append)
        first = manager.create_profile(CreateProfileRequest("A", "1.21"))
        assert context.get_api("launcher.profiles.contains")(first)
        assert not context.get_api("launcher.profiles.contains")("gone") and not shown
    )py");
}

TEST_F(PythonProfiles, ThePageListsItsRowsInTheirOrderAndIgnoresWhatALanguageChangePasses)
{
    // The page belongs to the main window, so the window has to be open before the script asks for
    // the instance.
    app.open_window();
    // Sorting the ids and giving later ones later days makes the expected order the exact reverse
    // of the id order: the third id gets 3 January and comes first. Rows ordered by id would thus
    // fail. Loading the tabs again, with or without a language argument, must replace the tab and
    // not add a second one.
    python.run(R"py(
        page = context.get_instance("main_window").manage_profile_page
        ids = sorted(manager.create_profile(CreateProfileRequest(name, "1.21")) for name in "abc")
        for day, id in enumerate(ids, start=1):
            manager.update_last_used_time(id, datetime(2024, 1, day, tzinfo=timezone.utc))
        newest_first = ids[::-1]
        equal([each.id for each in manager.list_profiles()], newest_first)
        equal(list(page.profile_items), newest_first)
        equal([row.profile.id for row in page.profile_items.values()], newest_first)

        page.load_profile_page_for_tabs("zh-TW")
        page.load_profile_page_for_tabs()
        equal(page.profile_tabs.count(), 1)
    )py");
}

TEST_F(PythonProfiles, AFailedImportNamesThePlayersModAndNotItsStagedCopy)
{
    // Choices are queued here before the script runs and are used up by import_mods in the same
    // order, so the C++ loop and the Python list must name the files in the same sequence.
    DialogDriver dialogs;
    app.open_window();
    const TempDir chosen;
    const auto mods = app.game_dir() / "mods";
    // A folder where the mod goes, and a name too long for the staged copy's longer one.
    fs::create_directories(mods / "b.jar");
    // 250 characters plus ".jar" make 254, which fits the usual limit of 255 bytes for a file
    // name. The chosen file can therefore be created, while a staged name just two characters
    // longer cannot.
    const std::string long_name = std::string(250, 'm') + ".jar";
    for (const auto& name : {std::string("b.jar"), long_name}) {
        write_file(chosen / name, "mod");
        dialogs.choose({chosen / name});
    }
    python.set("mods", mods.string());
    python.set("long_name", long_name);
    // The import goes to the selected profile, and the selection may follow the creation with a
    // delay, hence the wait. The profile names no game directory, so the target is the
    // application's own mods folder, and the message must give the final path there.
    python.run(R"py(
        page = context.get_instance("main_window").manage_profile_page
        profile_id = manager.create_profile(CreateProfileRequest("A", "1.21"))
        wait_until(lambda: page.selected_profile_id == profile_id)
        shown = []
        app.widget_manager.signal.show_error_message.connect(shown.append)
        for name, failure in [("b.jar", "Unable to replace {}: Is a directory"),
                              (long_name, "Unable to write {}: File name too long")]:
            page.import_mods()
            equal(shown, ["Unable to import mod: " + failure.format(f"{mods}/{name}")])
            shown.clear()
    )py");
    // The folder b.jar is still there but is not a file, so an empty list means that no staged
    // copy was left behind.
    EXPECT_THAT(files_under(mods), IsEmpty());
}

} // namespace
} // namespace brackwood
