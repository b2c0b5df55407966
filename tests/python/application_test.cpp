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

} // namespace
} // namespace brackwood
