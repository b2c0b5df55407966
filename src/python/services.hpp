#pragma once

#include "python/bridge/object.hpp"

#include <string_view>

namespace brackwood {
class GuiApp;
}

namespace brackwood::python {

class ApiRegistry;

/// The `register_plugin_apis` of `self`, the object at `owner` from the application object: registers its named
/// services, in their order, through the plugin manager's `register_api`.
void register_plugin_apis_of(std::string_view owner, py::handle self, py::handle plugin_manager);

/// `register_plugin_apis_of` as a method of the class of the object at `owner`.
inline auto plugin_apis_of(const char* owner)
{
    return
        [owner](py::handle self, py::handle plugin_manager) { register_plugin_apis_of(owner, self, plugin_manager); };
}

/// Registers the launcher's named services, and leads its own calls of four of them through the registry.
void register_services(GuiApp& app, ApiRegistry& registry);

} // namespace brackwood::python
