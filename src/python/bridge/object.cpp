#include "python/bridge/object.hpp"

#include <fmt/format.h>

namespace brackwood::python {

Shared::Shared(py::handle object)
    : object_(object.inc_ref().ptr(), [](PyObject* last) {
          const Lock lock;
          Py_DECREF(last);
      })
{}

py::object imported(const char* module, const char* name)
{
    return py::module_::import(module).attr(name);
}

void throw_wrong_type(std::string_view expected, py::handle value)
{
    throw py::type_error(fmt::format("expected {}, not {}", expected, Py_TYPE(value.ptr())->tp_name));
}

} // namespace brackwood::python
