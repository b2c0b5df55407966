#pragma once

// Defining a Python module. A file in bindings/ needs this header alone, and no list to be in:
//
//     BRACKWOOD_MODULE("core_lib.common.common")
//     {
//         module.constant("DEFAULT_HASH_CHUNK_SIZE", DEFAULT_HASH_CHUNK_SIZE);
//         module.options(BRACKWOOD_FIELDS(DownloadOptions, progress_callback, verify_hash));
//         module.def("download_file(file, progress_callback=None, *, verify_hash=True)", &download_file);
//     }

#include "python/bridge/class.hpp"
#include "python/bridge/fields.hpp"
#include "python/bridge/patchable.hpp"

namespace brackwood::python {

class Module {
public:
    explicit Module(py::object module);

    /// The signature is Python's: names, defaults (which may name this module's constants), `*`,
    /// `*args` and `**kwargs`. Parameters named after the fields of an option struct fill that
    /// struct; the others go to the remaining C++ parameters, in order.
    ///
    /// The function runs without the interpreter lock, unless it takes or returns a `py::` type.
    template <class F>
    void def(const char* signature, F function)
    {
        add_function(signature, make_native(function));
    }

    template <class T>
    void constant(const char* name, const T& value)
    {
        module_.attr(name) = to_python(value);
    }

    /// Gives the module its `logger`, the core library's.
    void add_logger();

    /// Declares an option struct, before the functions that take it. None for an option whose type
    /// has no such value leaves the C++ default.
    void options(const Members& fields) { bind_mapping(fields, true); }

    /// A struct that Python sees as a plain tuple.
    void tuple(const Members& fields) { bind_tuple(fields); }

    /// A struct that Python sees as a plain dict.
    void mapping(const Members& fields) { bind_mapping(fields, false); }

    /// A struct that crosses by value, as a dataclass. Unless it is frozen, edits through `T&` are
    /// written back.
    Class record(const char* name, const Members& fields, const RecordOptions& options = {});

    /// A class whose objects Python shares with the launcher. `Base` must be bound too; a QObject's
    /// PyQt base is found without help. "Outer.Inner" names a nested class.
    template <class T, class Base = void>
    Class type(const char* name)
    {
        py::object base;
        if constexpr (!std::is_void_v<Base>)
            base = binding_of(typeid(Base)).type;
        else if constexpr (detail::QtObject<T>)
            base = pyqt_class(T::staticMetaObject);

        auto result = add_class(name, base);
        if constexpr (detail::QtObject<T>)
            bind_qt_class(result.type(), typeid(T),
                          [](QObject* object) { return dynamic_cast<T*>(object) != nullptr; });
        else
            bind_native_class(result.type(), describe_class<T, Base>());
        return result;
    }

    /// A class that Python sees as derived from `base`, a class bound before it, where the native classes are
    /// unrelated. It binds again every member of the base that it has, so none of the base's own is called on it,
    /// and the launcher's functions that take the base refuse it.
    template <class T>
    Class type(const char* name, const py::object& base)
    {
        static_assert(!detail::QtObject<T>);
        auto result = add_class(name, base);
        bind_native_class(result.type(), describe_class<T, void>());
        return result;
    }

    /// An enum whose values Python sees as texts.
    template <class E>
    void text_enum(const std::vector<std::pair<E, std::string>>& values)
    {
        std::vector<std::pair<int, std::string>> numbered;
        numbered.reserve(values.size());
        for (const auto& [value, text] : values)
            numbered.emplace_back(static_cast<int>(value), text);
        conversion<E>([numbered](py::handle text) { return static_cast<E>(enum_number(numbered, text)); },
                      [numbered](E value) { return enum_text(numbered, static_cast<int>(value)); });
    }

    /// An enum of Qt's, by its path in PyQt: "QtWidgets.QStyle.StandardPixmap".
    template <class E>
    void qt_enum(const char* path)
    {
        conversion<E>(
            [](py::handle value) { return static_cast<E>(from_python<int>(py::getattr(value, "value", value))); },
            [path](E value) { return pyqt_attribute(path)(static_cast<int>(value)); });
    }

    /// Any other type: `load` turns a `py::handle` into a `T`, `dump` a `T` into anything convertible.
    template <class T, class Load, class Dump>
    void conversion(Load load, Dump dump)
    {
        static_assert(detail::Declared<T>, "convert.hpp converts this type already");
        bind_type(
            typeid(T),
            {
                .load = [load](py::handle value) -> std::shared_ptr<void> { return std::make_shared<T>(load(value)); },
                .dump = [dump](const void* value) { return to_python(dump(*static_cast<const T*>(value))); },
            });
    }

    /// Runs the Python source that has this module's name in resources/python, in its namespace.
    void run_source();

    const py::object& object() const { return module_; }

    /// What PyQt has at a path such as "QtGui.QIcon".
    static py::object pyqt_attribute(const char* path);

private:
    template <class T, class Base>
    static NativeClass describe_class()
    {
        NativeClass description{&typeid(T)};
        description.patches = []([[maybe_unused]] void* object) -> Patches* {
            if constexpr (std::is_polymorphic_v<T>)
                return dynamic_cast<Patches*>(static_cast<T*>(object));
            return nullptr;
        };
        if constexpr (std::is_copy_constructible_v<T> && !std::is_polymorphic_v<T>)
            description.copy = [](const void* value) -> std::shared_ptr<void> {
                return std::make_shared<T>(*static_cast<const T*>(value));
            };
        if constexpr (!std::is_void_v<Base>) {
            description.base = &typeid(Base);
            description.to_base = [](void* object) -> void* { return static_cast<Base*>(static_cast<T*>(object)); };
            if constexpr (std::is_polymorphic_v<Base>)
                description.from_base = [](void* object) -> void* {
                    return dynamic_cast<T*>(static_cast<Base*>(object));
                };
        }
        return description;
    }

    static int enum_number(const std::vector<std::pair<int, std::string>>& values, py::handle text);
    static std::string enum_text(const std::vector<std::pair<int, std::string>>& values, int number);

    void add_function(const char* signature, Native native);
    Class add_class(const char* name, const py::object& base);

    py::object module_;
};

/// Several files may each define a part of one module.
struct ModuleDefinition {
    ModuleDefinition(const char* name, void (*define)(Module&));
};

/// Makes the defined modules importable, and the packages above them.
void install_importer();

/// Imports every defined module, so that all types are known. A failure is logged.
void import_all_modules();

} // namespace brackwood::python

#define BRACKWOOD_MODULE(name) BRACKWOOD_MODULE_AT(name, __LINE__)
#define BRACKWOOD_MODULE_AT(name, line) BRACKWOOD_MODULE_NAMED(name, line)
#define BRACKWOOD_MODULE_NAMED(name, line)                                                                             \
    static void define_module_##line(::brackwood::python::Module&);                                                    \
    static const ::brackwood::python::ModuleDefinition MODULE_##line(name, &define_module_##line);                     \
    static void define_module_##line([[maybe_unused]] ::brackwood::python::Module& module)
