#include "python/services.hpp"

#include "pages/gui_app.hpp"
#include "python/api_registry.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {

void register_services(GuiApp& app, ApiRegistry& registry)
{
    registry.register_api(py::str("launcher.apis.list"), to_python(app).attr("plugin_manager").attr("list_apis"));
}

} // namespace brackwood::python
