#include "python/bridge/function.hpp"

#include "python/bridge/patchable.hpp"

#include <fmt/format.h>

namespace brackwood::python {

py::object make_callable(Native native, std::string operation)
{
    return py::cpp_function([native = std::move(native), operation = std::move(operation)](const py::args& arguments) {
        if (arguments.size() != native.parameters.size())
            throw py::type_error(
                fmt::format("expected {} arguments, not {}", native.parameters.size(), arguments.size()));

        const OriginalCall original(operation.empty() ? py::handle() : py::handle(arguments[0]), operation);
        CallScope scope;
        try {
            return native.call(arguments, scope);
        } catch (const std::exception&) {
            // What was edited before the failure stays edited, as it would in Python.
            scope.finish();
            raise_in_python(std::current_exception());
        }
    });
}

py::list option_layout(const std::vector<const std::type_info*>& parameters)
{
    py::list layout;
    for (const auto* type : parameters) {
        const auto* binding = find_binding(*type);
        layout.append(binding && !binding->options.empty() ? to_python(binding->options) : py::none());
    }
    return layout;
}

} // namespace brackwood::python
