#pragma once

// Python wrappers of native objects. An object has one wrapper, so `is` works and a plugin's own
// attributes stay on it. A QObject's wrapper is PyQt's own, given a class with the launcher's methods.

#include "core_lib/qt/hack.hpp"
#include "python/bridge/types.hpp"

#include <QObject>
#include <QPointer>

namespace brackwood::python {

class Patches;

template <class T>
std::shared_ptr<void> unowned(const T* object)
{
    return {std::shared_ptr<void>(), const_cast<T*>(object)};
}

/// What the wrappers need to know of a class that is not a QObject.
struct NativeClass {
    const std::type_info* type;
    const std::type_info* base = nullptr;
    void* (*to_base)(void*) = nullptr;
    /// Null unless the object, given as the base class, is of this class.
    void* (*from_base)(void*) = nullptr;
    Patches* (*patches)(void*) = nullptr;
    std::shared_ptr<void> (*copy)(const void*) = nullptr;
};

void bind_native_class(const py::object& python_class, const NativeClass& native_class);

/// Makes `wrapper` the wrapper of the object.
void attach_instance(py::handle wrapper, const std::type_info& type, std::shared_ptr<void> object);

/// From now on, using the wrapper raises `RuntimeError` and never touches the object.
void detach_instance(py::handle wrapper);

template <class T>
py::object share_instance(std::shared_ptr<T> object)
{
    return binding_of(typeid(T)).share(std::move(object));
}

/// The wrapper's real attribute dict, without the fields.
py::dict instance_dict(py::handle wrapper);

void bind_qt_class(const py::object& python_class, const std::type_info& type, bool (*is_instance)(QObject*));

/// The nearest class that PyQt has for a class of the launcher.
py::object pyqt_class(const QMetaObject& meta_object);

py::object wrap_qt_object(QObject& object);

/// A wrapper of `python_class` that owns the object, unless that has a parent.
py::object wrap_new_qt_object(QObject& object, py::handle python_class);

/// The launcher takes a plugin's object over: its Python half lives until Qt deletes it.
void adopt_qt_object(QObject& object);

/// Null for a value that is no QObject. Raises `RuntimeError` for one that has been deleted.
QObject* find_qt_object(py::handle value);

template <class T>
T& load_qt_object(py::handle value)
{
    auto* object = dynamic_cast<T*>(find_qt_object(value));
    if (!object)
        throw_wrong_type(T::staticMetaObject.className(), value);
    if (object->isWidgetType())
        check_plugin_gui_thread();
    return *object;
}

/// Takes only the address, so any thread may: whoever follows a `QPointer` does so on the object's own thread.
template <class T>
QPointer<T> load_qt_pointer(py::handle value)
{
    const auto* binding = find_binding(typeid(T));
    auto* object = find_qt_object(value);
    if (!object || !py::isinstance(value, binding ? binding->type : pyqt_class(T::staticMetaObject)))
        throw_wrong_type(T::staticMetaObject.className(), value);
    return static_cast<T*>(object);
}

} // namespace brackwood::python
