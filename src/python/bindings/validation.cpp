/*
 * Carries validation results across the boundary by their errors alone: a Python result is read
 * through `errors.items()`, and a native one becomes a new instance of the Python class, built
 * from a dictionary.
 */
#include "manager/validation.hpp"

#include "python/bridge/module.hpp"

namespace brackwood::python {

BRACKWOOD_MODULE("manager.validation")
{
    module.run_source();
    module.conversion<ValidationResult>(
        [](py::handle result) {
            return ValidationResult{
                from_python<decltype(ValidationResult::errors)>(result.attr("errors").attr("items")())};
        },
        [](const ValidationResult& result) {
            return imported("manager.validation", "ValidationResult")(as_dict(result.errors));
        });
}

} // namespace brackwood::python
