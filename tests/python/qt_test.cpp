/*
 * Calls the Qt helper modules from Python with PyQt's own types and checks that images, buttons,
 * widgets and subclasses pass between the two sides intact. Each test runs one script; the message
 * box test also queues its button presses beforehand and then compares the boxes that appeared.
 */
#include "support/dialog_driver.hpp"
#include "support/python_session.hpp"

namespace brackwood {
namespace {

class QtHelpers : public PythonTest {
protected:
    // As a member of the derived fixture it is created after the Python session and destroyed
    // before it.
    DialogDriver dialogs;
};

TEST_F(QtHelpers, ImagesAndIconsCrossAsPyQtValues)
{
    // QIcon.pixmap may return less than the requested size but not more, so asking for 99 or 999
    // reveals the icon's real size: 36 with padding, 16 for the standard icon and 128 for the 256
    // pixel source after shrinking. Without an argument is_light_theme goes by the application,
    // with a window by that window's palette.
    python.run(R"(
        from core_lib.qt.hack import *
        from PyQt6.QtGui import QColor, QPalette
        from PyQt6.QtWidgets import QDialog, QStyle

        source = app.icon_dir / "icon.png"
        equal(recolor_pixmap(source, color=QColor("red")).toImage().pixelColor(128, 128).name(), "#ff0000")
        equal(add_icon_padding(recolor_icon(str(source)), padding=2).pixmap(99).width(), 36)
        with raises(FileNotFoundError, "Unable to load image: "):
            recolor_icon(tmp / "gone.png")

        equal(is_qt_supported_image(source), (True, "png"))
        equal(is_qt_supported_image(tmp), (False, None))
        equal(data_url_to_qt_image(image_to_data_url(source, "image/png")).width(), 256)
        url, resized = prepare_profile_icon(source)
        equal((base64_to_qicon(url).pixmap(999).width(), resized), (128, True))
        with raises(ValueError, "Not a valid data url"):
            data_url_to_qt_image("nothing")

        window = QDialog()
        window.setPalette(QPalette(QColor("black")))
        equal((is_light_theme(), is_light_theme(window)), (True, False))
        equal(recolor_standard_icon(window, QStyle.StandardPixmap.SP_DirIcon, size=16).pixmap(99).width(), 16)
        window.resize(200, 100)
        move_window_to_center(window)
        equal(window.frameGeometry().center(), window.screen().availableGeometry().center())
    )");
}

TEST_F(QtHelpers, AnotherThreadIsRefusedABox)
{
    // An exception in a pool thread surfaces only when result() is called, so that call has to
    // stay inside the raises block.
    python.run(R"(
        from concurrent.futures import ThreadPoolExecutor
        from core_lib.qt import hack, messagebox

        with ThreadPoolExecutor() as pool:
            equal((hack.is_main_thread(), pool.submit(hack.is_main_thread).result()), (True, False))
            with raises(RuntimeError, "GUI thread"):
                pool.submit(messagebox.info, None, "Title", "Text").result()
    )");
}

TEST_F(QtHelpers, BoxesTakePyQtsButtonsAndGiveTheAnswer)
{
    // Answers must be queued first, since a modal box blocks the script until it is closed.
    dialogs.press("Retry");
    dialogs.answer(QMessageBox::Yes);
    // Pressing Retry still gives None, because error reports no choice. The queued Yes serves the
    // first question; the second finds no answer left and counts as False.
    python.run(R"(
        from core_lib.qt import messagebox
        from PyQt6.QtWidgets import QMessageBox

        Button = QMessageBox.StandardButton
        box = messagebox.create_messagebox(None, "Title", "Mine")
        equal((box.icon(), box.standardButtons(), box.isVisible()), (QMessageBox.Icon.Information, Button.Ok, False))
        equal(messagebox.error(None, "Title", "error", button=Button.Retry | Button.Cancel), None)
        messagebox.info(box, "Title", "info")
        messagebox.warning(None, "Title", "warning")
        messagebox.error_with_plain_text(None, "Title", "report", content="long")
        equal([messagebox.ask_yes_no_with_plain_text(None, "Title", "ask", "") for _ in range(2)], [True, False])
    )");
    // "Mine" is missing because create_messagebox only builds a box and does not show it.
    EXPECT_THAT(dialogs.messages(), ElementsAre("error", "info", "warning", "report", "ask", "ask"));
    EXPECT_EQ(dialogs.unused_answers(), 0U);
}

TEST_F(QtHelpers, APluginsItemButtonKeepsItsOverrides)
{
    // The override does not call its base method, yet the label must still receive itemChecked.
    python.run(R"(
        from core_lib.qt.item_button import ItemButton
        from PyQt6.QtWidgets import QLabel

        class Row(ItemButton):
            def __init__(self):
                super().__init__()
                self.label = QLabel(self)
                self.setCheckable(True)

            def checkStateSet(self):
                self.overridden = True

        row = Row()
        row.setChecked(True)
        equal((row.label.property("itemChecked"), row.overridden), (True, True))
    )");
}

TEST_F(QtHelpers, TheDownloadsDialogShowsItsRows)
{
    // Updating or failing an unknown id adds a row, so the rows end up in order of first use: b,
    // a, c. With c removed and b marked finished, finishing a completes the set, and the close
    // timer is running afterwards.
    python.run(R"(
        from core_lib.qt.progress_dialog import ProgressDialog, ProgressRow

        alone = ProgressRow("Alone")
        equal(alone.status_label.text(), "Preparing...")
        dialog = ProgressDialog()
        dialog.add_task("b", name="Client")
        dialog.update_task("a", "Half", 50)
        dialog.fail_task("c", "Gone")
        equal([(id, row.progress_bar.value()) for id, row in dialog.rows.items()], [("b", 0), ("a", 50), ("c", 0)])

        dialog.remove_task("c")
        dialog.rows["b"].finished = True
        dialog.finish_task("a")
        assert dialog.all_tasks_finished() and dialog.close_timer.isActive()
        dialog.cleanup()
        equal((dialog.rows, dialog.isVisible()), ({}, False))
    )");
}

} // namespace
} // namespace brackwood
