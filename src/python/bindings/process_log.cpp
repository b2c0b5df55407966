/*
 * Binds the game's log window and its helper functions for Python, and lets a plugin supply the
 * text widget that shows the log. A Python widget becomes a LogViewer in adopt_viewer, and the
 * viewer's two functions call back into whatever methods the widget offers at that moment. The
 * window's lines appear in Python as one StoredLines object, kept in the window's instance dict. A
 * second module offers three of the names again under pages.process_log.
 */
#include "pages/gui_app.hpp"
#include "pages/launch/process_log_window.hpp"
#include "python/bridge/module.hpp"

#include <QLabel>
#include <QPushButton>

namespace brackwood::python {
namespace {

py::object stored_lines(py::handle window)
{
    // The first StoredLines stays in the dict, so window.lines is the same object at each access.
    // The argument is evaluated before setdefault looks, so a fresh one is made every time and
    // dropped when the key is taken.
    return instance_dict(window).attr("setdefault")("lines", imported("pages.launch", "StoredLines")(window));
}

/// Looked up at every use, as a viewer may gain or lose either operation.
bool call_if_offered(QPlainTextEdit& widget, const char* name, const std::function<py::tuple()>& arguments)
{
    // The result tells whether the viewer took the call. The arguments come as a function, so they
    // are converted only once there is something to call.
    return with_python([&] {
        const auto operation = py::getattr(to_python(widget), name, py::none());
        if (!PyCallable_Check(operation.ptr()))
            return false;
        operation(*arguments());
        return true;
    });
}

/// The window refuses a viewer without a widget, and calls the functions only while the widget is its own.
LogViewer adopt_viewer(py::handle value)
{
    // A Qt object of another class, or a null pointer, gives null from qobject_cast and ends in an
    // empty viewer instead of an exception.
    auto* widget = qobject_cast<QPlainTextEdit*>(find_qt_object(value));
    if (!widget)
        return {};
    adopt_qt_object(*widget);
    // Both functions hold the bare widget pointer, so they must not be called after the widget is
    // gone.
    return {.widget = widget,
            .append_log_entry =
                [widget](const LogLine& line) {
                    // LogLine is bound as the tuple (type, message), so the widget's method
                    // receives two positional arguments.
                    return call_if_offered(*widget, "append_log_entry", [&] { return to_python(line); });
                },
            .set_log_entries =
                [widget](const LogLines&) {
                    // The lines passed in are ignored: the viewer gets the window's StoredLines as
                    // its single argument. It is found through widget->window(), so the widget has
                    // to sit inside the log window by then.
                    return call_if_offered(*widget, "set_log_entries",
                                           [&] { return py::make_tuple(stored_lines(to_python(widget->window()))); });
                }};
}

void bind_window(Module& module)
{
    module.options(BRACKWOOD_FIELDS(ProcessLogOptions, title, parent, finished_callback));
    module.type<ProcessLogWindow>("ProcessLogWindow")
        .init("(self, app, process, profile_id, title='Game Log', parent=None, finished_callback=None)",
              [](GuiApp& app, std::shared_ptr<Process> process, std::string profile_id, ProcessLogOptions options) {
                  // A null process is stopped here, before a window exists.
                  if (!process)
                      throw TypeError("A log window needs a process.");
                  return new ProcessLogWindow(app, std::move(process), std::move(profile_id), std::move(options));
              })
        .constant("MAX_LOG_LINES", MAX_LOG_LINES)
        .constant("LOG_TRIM_LINES", LOG_TRIM_LINES)
        .field("app", [](const ProcessLogWindow& window) { return &window.app; })
        .field("process", &ProcessLogWindow::process)
        .field("profile_id", &ProcessLogWindow::profile_id)
        .field("lines", &stored_lines)
        .field("status_label", &ProcessLogWindow::status_label)
        .field("kill_button", &ProcessLogWindow::kill_button)
        .field("save_log_button", &ProcessLogWindow::save_log_button)
        .field("log_output", &ProcessLogWindow::log_output)
        .writable_field("finished_callback", &ProcessLogWindow::finished_callback)
        .property("last_error_message", &ProcessLogWindow::last_error_message)
        .def("append_message(self, message)", &ProcessLogWindow::append_message)
        .def("set_output_widget(self, widget)", &ProcessLogWindow::set_output_widget)
        .def("kill_process(self)", &ProcessLogWindow::kill_process)
        .def("save_log(self)", &ProcessLogWindow::save_log);
}

} // namespace

BRACKWOOD_MODULE("pages.launch")
{
    module.run_source();
    module.tuple(BRACKWOOD_FIELDS(LogLine, type, message));
    // On the way back to Python a viewer is only its widget; adopt_viewer builds the two functions
    // again when that widget is passed in.
    module.conversion<LogViewer>(adopt_viewer, [](const LogViewer& viewer) { return viewer.widget; });
    bind_window(module);
    module.def("process_log_output(window, source, text)", &process_log_output);
    module.def("create_process_log_widget(window)", &create_process_log_widget);

    module.def("_line_count(window)", [](const ProcessLogWindow& window) { return window.lines().size(); });
    module.def("_line_at(window, position)",
               [](const ProcessLogWindow& window, std::size_t position) { return window.lines().at(position); });
    module.def("_copy_lines(window)", &ProcessLogWindow::lines);
}

BRACKWOOD_MODULE("pages.process_log")
{
    // These are the very objects of pages.launch, so an isinstance check gives the same answer
    // under either module's name.
    for (const auto* name : {"ProcessLogWindow", "process_log_output", "create_process_log_widget"})
        module.constant(name, imported("pages.launch", name));
}

} // namespace brackwood::python
