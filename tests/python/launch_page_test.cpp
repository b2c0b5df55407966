/*
 * Tests the launch page and its process log windows with Python code hooked into them. Shell
 * commands take the place of a game: the fixture hands the page a running process, and the page's
 * new log window becomes `log` in Python. The tests override the launch, the viewer widget or the
 * conversion of output, then compare the window's recorded lines with the text its viewer shows.
 * Lines arrive while the process runs, so a test has to wait for its end or for a given line
 * before comparing.
 */
#include "manager/plugins/plugin_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "pages/launch/launch_page.hpp"
#include "pages/launch/process_log_window.hpp"
#include "support/dialog_driver.hpp"
#include "support/python_session.hpp"
#include "window/main_window.hpp"

namespace brackwood {
namespace {

class PythonLaunchPage : public PythonTest {
protected:
    PythonLaunchPage()
    {
        // `page` is initialised before this body runs, so the main window is already open when the
        // script asks for its launch page.
        python.run(R"py(
            from PyQt6.QtCore import Qt
            from PyQt6.QtTest import QTest
            from PyQt6.QtWidgets import QLabel, QPlainTextEdit
            page = context.get_instance("main_window.launch_profile_page")
        )py");
    }

    /// Has the page take a shell for a game, which Python then knows as `log`.
    ProcessLogWindow& start(const std::string& script)
    {
        // Passes a finished launch straight to the page, so no version, account or Java is
        // involved. The work directory becomes the shell's current directory, which lets scripts
        // use relative file names.
        page.launch_finished({.profile_id = "id"}, {.process = spawn_process({"sh", "-c", script}, {app.work_dir()})});
        python.run("log = page.process_log_windows[-1]");
        return *page.process_log_windows().back();
    }

    ProcessLogWindow& run(const std::string& script)
    {
        auto& log = start(script);
        // The kill button is disabled once the end of the process has been handled, so by then the
        // window also holds the exit line.
        EXPECT_TRUE(wait_until([&] { return !log.kill_button->isEnabled(); }));
        return log;
    }

    // Declared before `page`, so the driver exists by the time the window is opened.
    DialogDriver dialogs;
    LaunchProfilePage& page = *app.open_window().launch_profile_page;
};

TEST_F(PythonLaunchPage, APluginPicksAProfileAndLaunchesAProcessOfItsOwn)
{
    app.profile_manager().create_profile({.name = "First", .version_id = "1"});
    app.profile_manager().create_profile({.name = "Second", .version_id = "2"});
    // `itemAt(1)` is the second entry, so the echoed name "Second" proves that the click, not a
    // default, chose the profile. The result's warning has to come before the process's own
    // output.
    python.run(R"py(
        from subprocess import PIPE, Popen
        from manager.game import LaunchResult
        context.override_api("launcher.game.launch", lambda profile: LaunchResult(
            Popen(["echo", profile.name], stdout=PIPE, stderr=PIPE, text=True), warnings=["Not a game."]))

        chosen = []
        page.profile_popup.profile_selected.connect(chosen.append)
        page.profile_popup.content_layout.itemAt(1).widget().click()
        equal(page.profile_button.property("profile_id"), chosen[0].id)
        page.launch_profile()
        wait_until(lambda: page.process_log_windows and not page.launch_manager.is_profile_running(chosen[0].id))
        equal(page.process_log_windows[0].lines, [("launcher", "[launcher warning] Not a game."), ("normal", "Second"),
                                                  ("launcher", "[launcher] Process exited with code 0.")])
    )py");
}

TEST_F(PythonLaunchPage, APluginsOwnViewerGetsTheEntriesAndItsClicksUntilItIsDisabled)
{
    const auto plugin = install_plugin("viewer", R"py(
from PyQt6.QtWidgets import QPlainTextEdit

class Viewer(QPlainTextEdit):
    def set_log_entries(self, entries):
        self.entries = entries

    def append_log_entry(self, kind, message):
        self.appendPlainText(f"<{kind}> {message}")

    def mousePressEvent(self, event):
        self.setPlainText(",".join(message for kind, message in self.entries if kind == "error"))

def setup(context):
    context.override_api("launcher.process_log.create_widget", lambda window: Viewer())
)py");
    auto* viewer = run("echo one >&2; echo two >&2").log_output();
    EXPECT_EQ(viewer->toPlainText(), "<error> one\n<error> two\n<launcher> [launcher] Process exited with code 0.");
    // A QPlainTextEdit receives mouse events through its viewport, so the click goes there to
    // reach the Python `mousePressEvent`.
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton);
    EXPECT_EQ(viewer->toPlainText(), "one,two");
    // `entries` must be the window's own list, not a copy, so that a viewer can see later lines
    // too. The last line is the exit message, hence index -2 for "two".
    python.run(R"py(
        assert log.log_output.entries is log.lines and log.log_output.isReadOnly()
        equal((log.lines[-2], log.lines[:1], log.last_error_message), (("error", "two"), [("error", "one")], "two"))
    )py");
    // The override goes with its plugin, so a new window gets the default viewer, which shows
    // "three" without the `<kind>` prefix.
    app.plugin_manager().disable_plugin(plugin);
    EXPECT_THAT(to_std(run("echo three").log_output()->toPlainText()), testing::StartsWith("three\n"));
}

TEST_F(PythonLaunchPage, AViewerThatFailsOrIsNoneLosesNoLine)
{
    const LogRecorder launcher_log;
    python.run(R"py(context.override_api("launcher.process_log.create_widget", lambda window: QLabel()))py");
    run("echo one");
    EXPECT_THAT(launcher_log.text(), HasSubstr("Process log widget hook failed; keeping the default viewer."));
    // SystemExit is not a subclass of Exception, so the hook's failure handling has to cover it as
    // well. "two" appears in lower case because the window adds the line itself after the failure,
    // and "THREE" shows that the viewer is still asked for the next line. Earlier lines are
    // carried over unchanged.
    python.run(R"py(
        class Picky(QPlainTextEdit):
            def append_log_entry(self, kind, message):
                if message == "two":
                    raise SystemExit
                self.appendPlainText(message.upper())

        with raises(TypeError, "Process log widget must be a QPlainTextEdit or subclass."):
            log.set_output_widget("text")
        log.set_output_widget(Picky())
        log.append_message("two")
        log.append_message("three")
        equal(log.log_output.toPlainText(), "one\n[launcher] Process exited with code 0.\ntwo\nTHREE")
    )py");
}

TEST_F(PythonLaunchPage, AnOutputOverrideAppliesFromTheNextLineAndMustAnswerPairs)
{
    const LogRecorder launcher_log;
    // The script pauses until the file `go` exists, which keeps "early" ahead of the override and
    // the other four lines behind it.
    auto& log = start("echo early; while [ ! -e go ]; do sleep 0.05; done; printf 'late\\ntuple\\nlist\\nnumber\\n'");
    ASSERT_TRUE(wait_until([&] { return !log.lines().empty(); }));
    // Only "late" gets a valid answer. A tuple of pairs, a list holding a list and a number as
    // message are each refused, and those lines fall back to the normal kind with their text
    // intact. The file is created only after the override is in place.
    python.run(R"py(
        from pages.launch import process_log_output
        answers = {"late": [("mine", "LATE")], "tuple": (("a", "b"),), "list": [["a", "b"]], "number": [("a", 1)]}
        context.override_api("launcher.process_log.output",
                             lambda window, source, text: answers.get(text) or process_log_output(window, source, text))
        (app.work_dir / "go").touch()
        wait_until(lambda: not log.kill_button.isEnabled())
        equal(log.lines[:-1], [("normal", "early"), ("mine", "LATE"), ("normal", "tuple"), ("normal", "list"),
                               ("normal", "number")])
    )py");
    EXPECT_THAT(launcher_log.text(),
                HasSubstr("Process log output hook must return a list of (type, message) tuples."));
}

TEST_F(PythonLaunchPage, APluginOpensALogWindowForAProcessOfItsOwn)
{
    // Only stdout is piped, so the window must cope with a process that has no stderr stream. The
    // callback gets the id passed to the window and the exit code, -9 after the kill. `del log`
    // drops the session's name for the window, which would otherwise last as long as the session.
    python.run(R"py(
        from subprocess import PIPE, Popen
        from pages.launch import ProcessLogWindow
        ended = []
        process = Popen(["sleep", "60"], stdout=PIPE)
        log = ProcessLogWindow(app, process, "server", finished_callback=lambda *outcome: ended.append(outcome))
        equal((log.windowTitle(), log.process.pid), ("Game Log", process.pid))
        log.kill_process()
        wait_until(lambda: ended)
        equal(ended, [("server", -9)])
        del log
    )py");
}

} // namespace
} // namespace brackwood
