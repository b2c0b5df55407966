#pragma once

namespace brackwood {
class GuiApp;
}

namespace brackwood::python {

class ApiRegistry;

/// Registers the launcher's named services, and leads its own calls of four of them through the registry.
void register_services(GuiApp& app, ApiRegistry& registry);

} // namespace brackwood::python
