#pragma once

#include "core_lib/qt/async.hpp"
#include "python/bridge/function.hpp"

#include <QWidget>

namespace brackwood::python {

/// Adds members to the Python class of a record or of a native class. Signatures are written as in
/// `Module::def`, starting with `self`; a lambda takes the object as its first parameter.
class Class {
public:
    Class(py::object module, py::object type);

    /// `init("(self, path=None)", construct<SettingsManager, std::optional<fs::path>>)`. The
    /// factory returns the new object: as a `shared_ptr` or by value, a QObject as a plain pointer.
    template <class F>
    Class& init(const char* parameters, F factory)
    {
        return add_constructor(parameters, factory, typename detail::SignatureOf<F>::Pointer());
    }

    template <class F>
    Class& def(const char* signature, F method)
    {
        return add_method(signature, make_native(method));
    }

    template <class F>
    Class& def_static(const char* signature, F function)
    {
        return add_static(signature, make_native(function));
    }

    /// A value derived from others. It is read-only and not part of the attribute table.
    template <class F>
    Class& property(const char* name, F getter)
    {
        return add_property(name, make_native(getter));
    }

    /// An entry of the attribute table, which `get_instance` walks: a data member, an accessor or
    /// a lambda. Assigning to it is refused.
    template <class F>
    Class& field(const char* name, F getter)
    {
        return add_field(name, make_native(getter), {});
    }

    /// A field whose assignments, patches included, are written through.
    template <class F, class G>
    Class& field(const char* name, F getter, G setter)
    {
        return add_field(name, make_native(getter), make_native(setter));
    }

    template <class Value, class Owner>
    Class& writable_field(const char* name, Value Owner::*member)
    {
        return field(name, member, [member](Owner& owner, Value value) { owner.*member = std::move(value); });
    }

    /// A signal with `connect`, `disconnect` and `emit`, whatever the types of its arguments.
    template <class Sender, class... P>
    Class& signal(const char* name, void (Sender::*signal)(P...))
    {
        const auto connect = [signal](Sender& sender, QObject& context, std::function<void(P...)> slot, int type) {
            const auto connection = QObject::connect(
                &sender, signal, &context, [slot](P... arguments) { guarded([&] { slot(arguments...); }); },
                static_cast<Qt::ConnectionType>(type));
            return std::function<void()>([connection] { QObject::disconnect(connection); });
        };
        return add_signal(name, make_native(connect), make_native(signal));
    }

    template <class T>
    Class& constant(const char* name, const T& value)
    {
        type_.attr(name) = to_python(value);
        return *this;
    }

    const py::object& type() const { return type_; }

private:
    template <class F, class R, class... P>
    Class& add_constructor(const char* parameters, F factory, R (*)(P...))
    {
        if constexpr (std::is_pointer_v<R>) {
            return add_qt_constructor(parameters, make_native([factory](py::handle type, P... arguments) {
                                          if constexpr (std::is_base_of_v<QWidget, std::remove_pointer_t<R>>)
                                              check_plugin_gui_thread();
                                          return wrap_new_qt_object(*factory(std::forward<P>(arguments)...), type);
                                      }));
        } else {
            return add_plain_constructor(parameters, make_native([factory](py::handle self, P... arguments) {
                                             auto object = shared(factory(std::forward<P>(arguments)...));
                                             attach_instance(self, typeid(typename decltype(object)::element_type),
                                                             object);
                                         }));
        }
    }

    template <class T>
    static auto shared(T object)
    {
        if constexpr (detail::Is<T, std::shared_ptr>)
            return object;
        else
            return std::make_shared<T>(std::move(object));
    }

    Class& add_plain_constructor(const char* parameters, Native native);
    Class& add_qt_constructor(const char* parameters, Native native);
    Class& add_method(const char* signature, Native native);
    Class& add_static(const char* signature, Native native);
    Class& add_property(const char* name, Native getter);
    Class& add_field(const char* name, Native getter, std::optional<Native> setter);
    Class& add_signal(const char* name, Native connect, Native emit);

    py::object module_;
    py::object type_;
};

/// The factory that calls a constructor, for `Class::init`.
template <class T, class... P>
auto construct(P... arguments)
{
    if constexpr (detail::QtObject<T>)
        return new T(std::forward<P>(arguments)...);
    else
        return std::make_shared<T>(std::forward<P>(arguments)...);
}

/// A real Python function of that signature, whose defaults are evaluated in the module.
py::object make_function(py::handle module, std::string_view signature, Native native, bool is_method = false);

} // namespace brackwood::python
