#include "python/api_registry.hpp"

#include "core_lib/common/text.hpp"

namespace brackwood::python {
namespace {

std::string about(std::string_view name, std::string_view ending)
{
    return fmt::format(R"(Plugin API "{}" {})", name, ending);
}

std::string load_name(py::handle name)
{
    if (!py::isinstance<py::str>(name))
        throw TypeError("Plugin API name must be a string.");
    return load_text(name);
}

void check_callable(std::string_view name, py::handle callback)
{
    if (PyCallable_Check(callback.ptr()) == 0)
        throw TypeError(about(name, "must be callable."));
}

} // namespace

PluginHook::PluginHook(std::string name, py::handle target) : name_(std::move(name)), original_target_(target) {}

py::object PluginHook::target() const
{
    return to_python(overrides_.empty() ? original_target_ : overrides_.back().target);
}

py::object PluginHook::add_override(py::handle target)
{
    check_callable(name_, target);
    auto token = imported("builtins", "object")();
    overrides_.push_back({Shared(token), Shared(target)});
    overridden_ = true;
    return token;
}

void PluginHook::restore(py::handle token)
{
    const auto found = std::find_if(overrides_.rbegin(), overrides_.rend(), [&](const Override& each) {
        return token.is_none() || token.is(each.token.get());
    });
    if (found == overrides_.rend())
        return;
    // Held past the change: releasing a plugin's function may run the plugin's code.
    const auto removed = std::move(*found);
    overrides_.erase(std::next(found).base());
    overridden_ = !overrides_.empty();
}

void ApiRegistry::register_api(py::handle name, py::handle callback, bool overridable)
{
    const auto text = load_name(name);
    if (text.empty() || !name.equal(name.attr("strip")()))
        throw ValueError("Plugin API name must be non-empty and have no surrounding whitespace.");
    check_callable(text, callback);
    const Shared callable(overridable ? to_python(std::make_shared<PluginHook>(text, callback)) : to_python(callback));
    if (!services_.try_emplace(text, Service{callable, overridable}).second)
        throw ValueError(about(text, "is already registered."));
}

py::object ApiRegistry::override_api(py::handle name, py::handle callback) const
{
    const auto text = load_name(name);
    const auto found = services_.find(text);
    if (found == services_.end())
        throw ValueError(about(text, "is not registered."));
    if (!found->second.overridable)
        throw ValueError(about(text, "does not allow overrides."));
    return found->second.callable.get().attr("set_target")(callback);
}

py::tuple ApiRegistry::list_apis() const
{
    std::vector<std::string> names;
    names.reserve(services_.size());
    for (const auto& [name, service] : services_)
        names.push_back(name);
    return as_tuple(names);
}

py::object ApiRegistry::get_api(py::handle name) const
{
    const auto text = load_text(py::str(name));
    const auto found = services_.find(text);
    if (found == services_.end() || !py::isinstance<py::str>(name))
        throw LookupError(about(text, "is not available."));
    return to_python(found->second.callable);
}

} // namespace brackwood::python
