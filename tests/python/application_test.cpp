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
        app.apply_qss("absent.qss", panel.sheets.append)
        app.apply_qss("toolbar.qss", lambda sheet: 1 / 0)
        equal(["QToolBar" in sheet for sheet in panel.sheets], [True])
        equal(panel.property("qssRelativePath"), "toolbar.qss")
    )py");
    EXPECT_THAT(dialogs.messages(), ElementsAre(HasSubstr("Missing stylesheet file"), HasSubstr("division by zero")));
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
        mine.result_queue.put(True)
        equal((mine.wait(0), mine.result(), mine.result()), (True, True, None))
        path.answer("/bin/java")
        equal(path.result(), "/bin/java")
        with raises(TypeError, "expected AskForRequest"):
            app.widget_manager.signal.askyesno.emit(path)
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
