#pragma once

// The table of the launcher's own types. It is filled while the modules are imported, so one
// binding file can use the types of another without including anything of it.

#include "python/bridge/object.hpp"

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace brackwood::python {

struct TypeBinding {
    /// The Python class, where the type has one of its own.
    py::object type{};
    /// A converted value, or the very object that a wrapper holds.
    std::function<std::shared_ptr<void>(py::handle)> load{};
    std::function<py::object(const void*)> dump{};
    /// Wraps the object itself. Empty for the types that cross by value.
    std::function<py::object(std::shared_ptr<void>)> share{};
    /// Shows a native edit in the object that the value was loaded from.
    std::function<void(py::handle, const void*)> write_back{};
    /// The fields of an option struct, which Python passes as parameters of their own.
    std::vector<std::string> options{};
};

void bind_type(const std::type_info& type, TypeBinding binding);

/// The binding of a type that has just been bound, for a module to wrap its conversions.
TypeBinding& amend_binding(const std::type_info& type);

/// Null when no module imported so far binds the type.
const TypeBinding* find_binding(const std::type_info& type);

/// Imports the remaining modules if it must. Raises `TypeError` when none binds the type.
const TypeBinding& binding_of(const std::type_info& type);

} // namespace brackwood::python
