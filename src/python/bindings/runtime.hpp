#pragma once

#include "python/bridge/module.hpp"

namespace brackwood::python {

/// The `extra_install_patterns` of a search for Java. Anything but a list is ignored.
std::vector<std::string> load_patterns(py::handle value);

} // namespace brackwood::python
