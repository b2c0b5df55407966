#include "manager/settings/settings_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "support/dialog_driver.hpp"
#include "support/python_session.hpp"

namespace brackwood {
namespace {

using ApplicationFromPython = PythonTest;

TEST_F(ApplicationFromPython, StyleSheetsGoToThePluginsOwnCallback)
{
    const DialogDriver dialogs;
    python.run(R"py(
        from PyQt6.QtWidgets import QWidget
        equal(list(app.available_themes().items())[0], ("system", "Follow system settings"))
        equal(app.locate_styles_path("toolbar.qss"), app.styles_path / "toolbar.qss")

        class Panel(QWidget):
            sheets = []
            def restyle(self, sheet): self.sheets.append(sheet)
        panel = Panel()
        equal(app.apply_qss("toolbar.qss", panel.restyle), "")
        equal(app.apply_qss("absent.qss", panel.sheets.append), "")
        equal(app.apply_qss("toolbar.qss", lambda sheet: 1 / 0), "")
        equal(["QToolBar" in sheet for sheet in panel.sheets], [True])
        equal(panel.property("qssRelativePath"), "toolbar.qss")
    )py");
    EXPECT_THAT(dialogs.messages(), ElementsAre(HasSubstr("Missing stylesheet file"), HasSubstr("division by zero")));
}

TEST_F(ApplicationFromPython, OnlyTintingReportsAPictureThatCannotBeDecoded)
{
    DialogDriver dialogs;
    python.run(R"py(
        from PyQt6.QtCore import QSize
        damaged, drawing = tmp / "damaged.png", tmp / "damaged.svg"
        damaged.write_text("no picture")
        drawing.write_text("<svg")
        for theme, path, no_color_change, box in [
            ("light", damaged, False, True),
            ("light", damaged, True, False),
            ("light", drawing, False, False),
            ("dark", damaged, False, False),
            ("dark", drawing, False, False),
        ]:
            app.apply_theme(theme)
            equal((app.get_icon(path, no_color_change).isNull(), app.get_picture(path, QSize(16, 16)).isNull()),
                  (not box, True))
    )py");
    // The one box, that of the tinting.
    const auto damaged = python.eval("str(damaged)").get<std::string>();
    EXPECT_THAT(dialogs.messages(),
                ElementsAre(fmt::format("Failed to load icon {0}: Unable to load image: {0}", damaged)));
}

TEST_F(ApplicationFromPython, ThemePackagesAreFoundAndReadStepByStep)
{
    python.run(R"py(
        import sys
        from PyQt6.QtGui import QPalette
        roles = sys.modules["app"].PALETTE_ROLES
        equal((len(roles), list(roles)[:2], roles["placeholder_text"]), (13, ["window", "window_text"], QPalette.ColorRole.PlaceholderText))

        mine = app.user_themes_dir / "dark"
        mine.mkdir(parents=True)
        (mine / "theme.toml").write_text("name = ' Mine '")
        colors = {key: "#102030" for key in roles} | {"extra": 1}
        (mine / "palette.toml").write_text("[palette]\n" + "".join(f"{key} = {value!r}\n" for key, value in colors.items()))
        packages = app._theme_packages()
        equal((list(packages)[:2], packages["dark"]), (["dark", "light"], mine))
        equal((app._read_theme_manifest(mine / "theme.toml"), app._read_palette(mine / "palette.toml")), ("Mine", colors))
        palette = app._palette_from_colors(colors)
        equal(palette.color(QPalette.ColorGroup.Disabled, QPalette.ColorRole.Highlight).name(), "#102030")
        for broken, message in [
            ({key: value for key, value in colors.items() if key not in ("text", "base")}, "palette file is missing palette colors: base, text"),
            (colors | {"mid": "nope"}, "invalid palette color 'mid': 'nope'"),
            (colors | {"dark": 7}, "palette color 'dark' must be a string"),
        ]:
            with raises(ValueError, message):
                (mine / "palette.toml").write_text("[palette]\n" + "".join(f"{key} = {value!r}\n" for key, value in broken.items()))
                app._palette_from_colors(app._read_palette(mine / "palette.toml"))
    )py");
}

TEST_F(ApplicationFromPython, LoadSettingsReadsTheFileAgain)
{
    write_file(app.root_settings_dir(), "[game]\naction_after_launch = 'close'\n");
    python.run("app.load_settings()");
    EXPECT_EQ(app.settings_manager().get<GameSettings>().action_after_launch, "close");
}

TEST_F(ApplicationFromPython, APluginAnswersAQuestionThroughItsQueueAndEvent)
{
    app.ui().stop_answering();
    python.run(R"py(
        def answer(request):
            assert not request.wait_event.is_set()
            request.result_queue.put(True)
            request.wait_event.set()
        app.widget_manager.signal.askyesno.connect(answer)
    )py");
    EXPECT_EQ(app.widget_manager().ask(std::make_shared<AskForRequest>("Title", "Again?"), 0ms), true);
}

TEST_F(ApplicationFromPython, RequestsDeriveAsTheirAnswersDo)
{
    python.run(R"py(
        from manager.widget import AskForRequest, SelectPathRequest, SignalTransferItem
        assert issubclass(AskForRequest, SignalTransferItem) and issubclass(SelectPathRequest, AskForRequest)

        question, path = AskForRequest("Title", "Sure?"), SelectPathRequest("Java", "Pick one")
        filtered = SelectPathRequest("Java", "", "Programs (*.exe)")
        equal([(each.details, each.use_plain_text) for each in (question, path)], [(None, True)] * 2)
        equal((path.filter, filtered.filter), (None, "Programs (*.exe)"))
        question.details, path.details, filtered.filter = "Why", "Because", None
        equal((question.details, path.details, filtered.filter), ("Why", "Because", None))

        class Mine(AskForRequest):
            pass
        mine = Mine("Title", "Mine?")
        mine.answer(True)
        equal((mine.wait(0), mine.result(), mine.result()), (True, True, None))
        path.answer("/bin/java")
        equal(path.result(), "/bin/java")
        with raises(TypeError, "expected AskForRequest"):
            app.widget_manager.signal.askyesno.emit(path)
    )py");
}

TEST_F(ApplicationFromPython, AQueueKeepsEveryAnswerInItsOrderAndAnEventSetAloneGivesNone)
{
    python.run(R"py(
        import queue, threading
        from manager.widget import AskForRequest, SelectPathRequest, SignalTransferItem
        from pages.create_profile import CreateProfilePage
        made = {"item": SignalTransferItem, "question": lambda: AskForRequest("Title", "Sure?"),
                "path": lambda: SelectPathRequest("Java", ""), "read": lambda: CreateProfilePage.GetSelectedItem(None)}
        for kind, put, taken in [
            ("item", [1, None, "three"], [1, None, "three"]),
            ("read", ["1.21", "1.20"], ["1.21", "1.20"]),
            ("question", [True, False], [True]),
            ("path", ["/bin/java", "/bin/other"], ["/bin/java"]),
        ]:
            request, refused = made[kind](), []
            for value in put:
                try:
                    request.result_queue.put(value)
                except queue.Full:
                    refused.append(value)
            equal((request.wait(0), refused), (False, put[len(taken):]))
            request.wait_event.set()
            equal((request.wait(0), request.wait_event.is_set()), (True, True))
            equal([request.result_queue.get_nowait() for _ in taken], taken)
            with raises(queue.Empty): request.result_queue.get_nowait()
            equal(request.result(), None)

        for kind in made:
            request = made[kind]()
            request.wait_event.set()
            equal((request.wait(), request.result()), (True, None))

        late = SignalTransferItem()
        threading.Timer(0.05, late.result_queue.put, ["late"]).start()
        equal(late.result_queue.get(timeout=10), "late")
        with raises(queue.Empty): late.result_queue.get(timeout=0.01)
    )py");
}

TEST_F(ApplicationFromPython, AQuestionWithoutDetailsOpensAQuestionBoxWithoutATextArea)
{
    app.open_window();
    python.run(R"py(
        from PyQt6.QtCore import QTimer
        from PyQt6.QtWidgets import QApplication, QDialogButtonBox, QMessageBox, QPlainTextEdit
        from manager.widget import AskForRequest
        def answered_yes(request):
            seen = []
            def look_and_answer():
                box = QApplication.activeModalWidget()
                area = box.findChild(QPlainTextEdit)
                seen.append((isinstance(box, QMessageBox), area.toPlainText() if area else None))
                box.findChild(QDialogButtonBox).button(QDialogButtonBox.StandardButton.Yes).click()
            QTimer.singleShot(0, look_and_answer)
            app.widget_manager.signal.askyesno.emit(request)
            return request.result(), *seen
        for details, use_plain_text, box, area in [
            (None, True, True, None),
            ("", True, True, None),
            ("Files:\nclient.jar", True, False, "Files:\nclient.jar"),
            ("Files:\nclient.jar", False, True, None),
        ]:
            request = AskForRequest("Redownload", "Try again?")
            request.details, request.use_plain_text = details, use_plain_text
            equal(answered_yes(request), (True, (box, area)))
    )py");
}

TEST_F(ApplicationFromPython, AWorkerThreadTurnsAWidgetOnAndOffThroughTheGuiThread)
{
    app.open_window();
    python.run(R"py(
        import threading
        from PyQt6.QtWidgets import QPushButton
        signal, button = app.widget_manager.signal, QPushButton()
        for emit, enabled in [(signal.disable_widget.emit, False), (signal.enable_widget.emit, True)]:
            worker = threading.Thread(target=emit, args=(button,))
            worker.start()
            worker.join()
            wait_until(lambda: button.isEnabled() == enabled)

        signal.disable_widget.emit(button)
        del button
        app.processEvents()
        with raises(TypeError, "expected QWidget"):
            signal.enable_widget.emit(app.widget_manager)
    )py");
}

} // namespace
} // namespace brackwood
