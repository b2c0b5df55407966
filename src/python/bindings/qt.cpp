/*
 * Registers Qt helpers, an item button, message boxes, a progress dialog and layout metrics as
 * Python modules, with one block for each. Where a block uses Qt enums or result tuples, it sets
 * them up ahead of its functions. A function is bound by a signature text, which holds its Python
 * names and defaults, and a C++ callable. Many of the callables pass through on_gui_thread, which
 * checks the thread on each call before the real function runs.
 */
#include "core_lib/qt/hack.hpp"
#include "core_lib/qt/item_button.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/picture.hpp"
#include "core_lib/qt/progress_dialog.hpp"
#include "python/bridge/module.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>

namespace brackwood::python {
namespace {

/// Qt ends the process when a pixmap or a window is made on another thread.
template <class Result, class... Parameters>
auto on_gui_thread(Result (*function)(Parameters...))
{
    // The closure spells out the function's own parameter types, so it has one fixed call
    // signature and not a template. Forwarding then moves a by-value argument and passes a
    // reference on as it is.
    return [function](Parameters... arguments) {
        // Runs at call time, not at registration, and ahead of the function, so a failed check
        // leaves nothing half made.
        check_plugin_gui_thread();
        return function(std::forward<Parameters>(arguments)...);
    };
}

// Makes the box through the launcher's own helper, changes its text format and hands it to Python
// as a PyQt QMessageBox. With AutoText Qt judges by the text itself: "<b>Done</b>" is shown in
// bold, "Done" as plain text.
py::object create_messagebox(QWidget* parent, const QString& title, const QString& message, QMessageBox::Icon icon,
                             QMessageBox::StandardButtons button)
{
    // The namespace must stay in this call, since the bare name would find this very function.
    QMessageBox* box = messagebox::create_messagebox(parent, title, message, icon, button);
    // This box is the plugin's own to fill and to show, so it may hold rich text.
    box->setTextFormat(Qt::AutoText);
    return wrap_new_qt_object(*box, Module::pyqt_attribute("QtWidgets.QMessageBox"));
}

// Serves as the Python __init__ of ItemButton, so self already exists as a Python object, but has
// no Qt button behind it until the base __init__ has run.
void init_item_button(py::handle self, py::handle parent)
{
    // Called directly because this function is bound without on_gui_thread. It must precede the
    // base __init__, which creates the widget.
    check_plugin_gui_thread();
    // Taken from the QPushButton class and given self by hand. Looking up __init__ on self would
    // find this function again and recurse without end.
    Module::pyqt_attribute("QtWidgets.QPushButton").attr("__init__")(self, parent);
    // Needs the finished base __init__: before that there is no QPushButton for the reference to
    // name.
    ItemButton::mirror_states(from_python<QPushButton&>(self));
}

} // namespace

BRACKWOOD_MODULE("core_lib.qt.hack")
{
    module.qt_enum<QStyle::StandardPixmap>("QtWidgets.QStyle.StandardPixmap");
    module.tuple(BRACKWOOD_FIELDS(ImageSupport, supported, format));
    module.tuple(BRACKWOOD_FIELDS(PreparedIcon, data_url, resized));

    // The lambda takes a reference, which cannot be null, and passes on its address, so the helper
    // gets a real window.
    module.def("move_window_to_center(window)", [](QWidget& window) { move_window_to_center(&window); });
    module.def("is_main_thread()", &is_main_thread);
    module.def("recolor_standard_icon(widget, standard_pixmap, size=24)",
               [](const QWidget& widget, QStyle::StandardPixmap pixmap, int size) {
                   return recolor_standard_icon(&widget, pixmap, size);
               });
    // The default for color stands in the signature text because a function pointer carries no
    // default arguments. The same holds for the other functions bound by pointer.
    module.def("recolor_pixmap(path, color=None)", on_gui_thread(&recolor_pixmap));
    module.def("recolor_icon(path, color=None)", on_gui_thread(&recolor_icon));
    module.def("is_light_theme(widget=None)", &is_light_theme);
    module.def("add_icon_padding(icon, icon_size=32, padding=6)", on_gui_thread(&add_icon_padding));
    module.def("data_url_to_qt_image(data_url)", &data_url_to_qt_image);
    module.def("base64_to_qicon(value)", on_gui_thread(&base64_to_qicon));
    module.def("is_qt_supported_image(path)", &is_qt_supported_image);
    module.def("image_to_data_url(path, mime_type)", &image_to_data_url);
    module.def("prepare_profile_icon(path)", &prepare_profile_icon);
}

BRACKWOOD_MODULE("core_lib.qt.item_button")
{
    // Here __init__ is an ordinary method working on an existing Python object, unlike the init
    // with construct that the progress dialog types use.
    module.type<ItemButton>("ItemButton")
        .def("__init__(self, parent=None)", &init_item_button)
        .def("_set_label_state(self, name, active)", &ItemButton::set_label_state);
}

BRACKWOOD_MODULE("core_lib.qt.messagebox")
{
    module.qt_enum<QMessageBox::Icon>("QtWidgets.QMessageBox.Icon");
    // The C++ type is a flag set, which can hold several buttons at once, while the Python name is
    // that of the enum of single buttons.
    module.qt_enum<QMessageBox::StandardButtons>("QtWidgets.QMessageBox.StandardButton");
    // The signatures below write their defaults as QMessageBox.Icon.Information and the like, and
    // this constant puts that name into the module.
    module.constant("QMessageBox", Module::pyqt_attribute("QtWidgets.QMessageBox"));

    module.def("create_messagebox(parent, title, message, icon=QMessageBox.Icon.Information, "
               "button=QMessageBox.StandardButton.Ok)",
               on_gui_thread(&create_messagebox));
    // This and the two after it bind the launcher's functions directly, so the text format set in
    // create_messagebox above does not apply to them.
    module.def("error(parent, title, message, button=QMessageBox.StandardButton.Ok)",
               on_gui_thread(&messagebox::error));
    module.def("info(parent, title, message, button=QMessageBox.StandardButton.Ok)", on_gui_thread(&messagebox::info));
    module.def("warning(parent, title, message, button=QMessageBox.StandardButton.Ok)",
               on_gui_thread(&messagebox::warning));
    module.def("error_with_plain_text(parent, title, message, content)",
               on_gui_thread(&messagebox::error_with_plain_text));
    module.def("ask_yes_no_with_plain_text(parent, title, message, content)",
               on_gui_thread([](QWidget* parent, const QString& title, const QString& message, const QString& content) {
                   return messagebox::ask_yes_no_with_plain_text(parent, title, message, content);
               }));
}

BRACKWOOD_MODULE("core_lib.qt.progress_dialog")
{
    // The types after ProgressRow in construct follow the signature: QString for name, QWidget*
    // for parent. A new constructor parameter has to be added in both places.
    module.type<ProgressRow>("ProgressRow")
        .init("(self, name, parent=None)", construct<ProgressRow, QString, QWidget*>)
        .field("name_label", &ProgressRow::name_label)
        .field("status_label", &ProgressRow::status_label)
        .field("progress_bar", &ProgressRow::progress_bar)
        .writable_field("finished", &ProgressRow::finished);

    module.type<ProgressDialog>("ProgressDialog")
        .init("(self, parent=None)", construct<ProgressDialog, QWidget*>)
        .field("rows", [](const ProgressDialog& dialog) { return as_dict(dialog.rows()); })
        .field("scroll_area", &ProgressDialog::scroll_area)
        .field("download_widget", &ProgressDialog::download_widget)
        .field("download_layout", &ProgressDialog::download_layout)
        .field("close_button", &ProgressDialog::close_button)
        .field("close_timer", &ProgressDialog::close_timer)
        .def("add_task(self, task_id, name)", &ProgressDialog::add_task)
        .def("update_task(self, task_id, status, percent)", &ProgressDialog::update_task)
        .def("finish_task(self, task_id)", &ProgressDialog::finish_task)
        .def("fail_task(self, task_id, error)", &ProgressDialog::fail_task)
        .def("remove_task(self, task_id)", &ProgressDialog::remove_task)
        .def("all_tasks_finished(self)", &ProgressDialog::all_tasks_finished)
        .def("cleanup(self)", &ProgressDialog::cleanup);
}

/// The launcher's one scale, so that a plugin's page sits on it too: `SPACE_L` around a page, `SPACE_S` between
/// related controls.
BRACKWOOD_MODULE("core_lib.qt.metrics")
{
    using namespace metrics;
    // C++ keeps no constant names at run time, so each is written out beside its value. A new
    // metric stays unknown to Python until it has an entry here.
    constexpr std::pair<const char*, int> SCALE[]{
        {"SPACE_XS", SPACE_XS}, {"SPACE_S", SPACE_S},   {"SPACE_M", SPACE_M},
        {"SPACE_L", SPACE_L},   {"SPACE_XL", SPACE_XL}, {"ICON_S", ICON_S},
        {"ICON_M", ICON_M},     {"ICON_L", ICON_L},     {"ICON_XL", ICON_XL},
    };
    for (const auto& [name, value] : SCALE)
        module.constant(name, value);
}

} // namespace brackwood::python
