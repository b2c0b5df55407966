#pragma once

// Exceptions cross as the class of the same name, or of the nearest kind. One that crosses and comes back is the
// one that was first thrown.

#include "python/bridge/object.hpp"

#include <exception>

namespace brackwood::python {

/// Makes the launcher's exception classes in core_lib.common.exception.
void define_exception_classes(py::handle module);

py::object python_exception(const std::exception_ptr& error);
std::exception_ptr native_exception(py::handle error);

[[noreturn]] void raise_in_python(const std::exception_ptr& error);
[[noreturn]] void throw_native(const py::error_already_set& error);

/// Throws an error that has the Python traceback, even where native code threw it first.
[[noreturn]] void throw_traced(const py::error_already_set& error);

} // namespace brackwood::python
