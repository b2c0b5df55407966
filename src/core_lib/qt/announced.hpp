#pragma once

#include "core_lib/qt/async.hpp"

#include <QApplication>
#include <QWidget>

#include <functional>

namespace brackwood {

/// The launcher's widgets of one class that the plugin interpreter is to see from the moment that they are made. PyQt's
/// own calls (`itemWidget`, `findChild`, `topLevelWidgets`) hand out a widget that the interpreter has not seen as its
/// nearest Qt class, without the launcher's members; seen first, it keeps the class that the interpreter gave it.
template <class T>
class Announced {
public:
    /// Hands `observer` every widget of the class that exists, and from then on each that is announced.
    static void observe(std::function<void(T&)> observer)
    {
        observer_() = std::move(observer);
        for (auto* widget : QApplication::allWidgets()) {
            if (auto* announced = qobject_cast<T*>(widget))
                announce(*announced);
        }
    }

    static void announce(T& widget)
    {
        if (const auto& observer = observer_())
            guarded([&] { observer(widget); });
    }

private:
    static std::function<void(T&)>& observer_()
    {
        static auto* const observer = new std::function<void(T&)>;
        return *observer;
    }
};

} // namespace brackwood
