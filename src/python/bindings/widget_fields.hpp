#pragma once

// What the bindings of the window and its pages share.

#include "core_lib/qt/announced.hpp"
#include "pages/gui_app.hpp"
#include "python/bridge/instances.hpp"
#include "python/bridge/module.hpp"

#include <QLayout>

namespace brackwood::python {

/// A name that the launcher checks itself: whatever is no text arrives as the empty one, and is refused like it.
struct Name {
    QString text;
};

/// The application that plugins are running in.
GuiApp& current_app();

/// The layout that has the widget as one of its own items.
QLayout* layout_holding(const QWidget* widget);

/// Fields of a page that stand for something of the application's: `app_field(&App::profile_manager)`.
template <class Getter>
auto app_field(Getter getter)
{
    return [getter](const QObject&) { return &std::invoke(getter, current_app()); };
}

inline GuiApp* owning_app(const QObject& /*page*/)
{
    return &current_app();
}

/// The field for the layout in which a page's widget stands.
template <class Page, class Widget>
auto layout_field(Widget Page::*widget)
{
    return [widget](const Page& page) { return layout_holding(page.*widget); };
}

/// The field for a member of one of a page's parts.
template <class Page, class Part, class Member>
auto part_field(Part Page::*part, Member member)
{
    return [part, member](const Page& page) { return std::invoke(member, *(page.*part)); };
}

/// Gives the launcher's widgets of the class their Python class as they are announced, and those that exist now, so
/// that PyQt hands them out with it where it finds them itself (`itemWidget`, `findChild`, `topLevelWidgets`).
template <class Widget>
void wrap_when_announced()
{
    Announced<Widget>::observe([](Widget& widget) { with_python([&] { wrap_qt_object(widget); }); });
}

/// A slot that plugins connect to signals whose arguments it has no use for, such as `retranslate_ui` to the change of
/// language, which passes the language's code: `.def("retranslate_ui(self, *args, **kwargs)",
/// ignoring_arguments(...))`.
template <class Page>
auto ignoring_arguments(void (Page::*method)())
{
    return [method](Page& page, const py::tuple& /*arguments*/, const py::dict& /*keywords*/) {
        const Unlock unlock;
        (page.*method)();
    };
}

/// A method of a page that any thread may call. It may wait for the GUI thread, so it runs without the interpreter
/// lock.
template <class Page, class R, class... P>
auto on_any_thread(R (Page::*method)(P...))
{
    return [method](py::handle self, P... arguments) -> R {
        auto* page = dynamic_cast<Page*>(find_qt_object(self));
        if (!page)
            throw_wrong_type(Page::staticMetaObject.className(), self);
        const Unlock unlock;
        return (page->*method)(std::forward<P>(arguments)...);
    };
}

} // namespace brackwood::python
