/*
 * Fills the Python module `core_lib.common.exception` with the exception classes.
 */
#include "python/bridge/module.hpp"

namespace brackwood::python {

BRACKWOOD_MODULE("core_lib.common.exception")
{
    define_exception_classes(module.object());
}

} // namespace brackwood::python
