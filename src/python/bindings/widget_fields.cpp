/*
 * Finds the running application and the layout around a widget for the page bindings, and converts
 * names leniently.
 */
#include "python/bindings/widget_fields.hpp"

#include <QApplication>

namespace brackwood::python {

GuiApp& current_app()
{
    return with_python([]() -> GuiApp& { return from_python<GuiApp&>(wrap_qt_object(*qApp)); });
}

QLayout* layout_holding(const QWidget* widget)
{
    // The search covers nested layouts too, while `indexOf` matches direct items only, so the
    // innermost layout is found. The widget must have a parent.
    const auto layouts = widget->parentWidget()->findChildren<QLayout*>();
    const auto found =
        std::ranges::find_if(layouts, [&](const QLayout* layout) { return layout->indexOf(widget) >= 0; });
    return found == layouts.end() ? nullptr : *found;
}

BRACKWOOD_MODULE("_brackwood.values")
{
    module.conversion<Name>(
        [](py::handle value) { return Name{py::isinstance<py::str>(value) ? from_python<QString>(value) : QString()}; },
        [](const Name& name) { return name.text; });
}

} // namespace brackwood::python
