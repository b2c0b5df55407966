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

/// The checks of a registration, in their order.
std::string checked_name(py::handle name, py::handle callback)
{
    auto text = load_name(name);
    if (text.empty() || !name.equal(name.attr("strip")()))
        throw ValueError("Plugin API name must be non-empty and have no surrounding whitespace.");
    check_callable(text, callback);
    return text;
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

py::list PluginHook::overrides() const
{
    py::list pairs;
    for (const auto& [token, target] : overrides_)
        pairs.append(py::make_tuple(to_python(token), to_python(target)));
    return pairs;
}

const Shared* NamedTable::find(const std::string& name) const
{
    const auto found = positions_.find(name);
    return found == positions_.end() ? nullptr : &entries_[found->second].second;
}

std::pair<Shared*, bool> NamedTable::try_emplace(const std::string& name, Shared value)
{
    const auto [found, added] = positions_.try_emplace(name, entries_.size());
    if (added)
        entries_.emplace_back(name, std::move(value));
    return {&entries_[found->second].second, added};
}

void ApiRegistry::register_api(py::handle name, py::handle callback, bool overridable)
{
    const auto text = checked_name(name, callback);
    if (apis_.contains(text))
        throw ValueError(about(text, "is already registered."));
    apis_.try_emplace(text, Shared(callback));
    if (overridable)
        create_hook(name, callback);
}

void ApiRegistry::create_hook(py::handle name, py::handle callback)
{
    const auto text = checked_name(name, callback);
    const Shared hook(to_python(std::make_shared<PluginHook>(text, callback)));
    if (const auto [found, added] = hooks_.try_emplace(text, hook); !added) {
        // Held past the change: releasing a plugin's hook may run the plugin's code.
        const auto replaced = std::exchange(*found, hook);
        replaced_hooks_ = true;
    }
}

py::object ApiRegistry::override_api(py::handle name, py::handle callback) const
{
    const auto text = load_name(name);
    if (!apis_.contains(text))
        throw ValueError(about(text, "is not registered."));
    const auto* hook = hooks_.find(text);
    if (!hook)
        throw ValueError(about(text, "does not allow overrides."));
    return hook->get().attr("set_target")(callback);
}

py::tuple ApiRegistry::list_apis() const
{
    std::vector<std::string> names;
    names.reserve(apis_.entries().size());
    for (const auto& [name, callable] : apis_.entries())
        names.push_back(name);
    // Byte order of UTF-8 is code-point order.
    std::ranges::sort(names);
    return as_tuple(names);
}

py::object ApiRegistry::get_api(py::handle name) const
{
    // A value that is no text is no name, and so is not found.
    if (py::isinstance<py::str>(name)) {
        const auto text = load_text(name);
        if (const auto* hook = hooks_.find(text))
            return to_python(*hook);
        if (const auto* callable = apis_.find(text))
            return to_python(*callable);
    }
    throw LookupError(about(load_text(py::str(name)), "is not available."));
}

py::dict ApiRegistry::apis() const
{
    return as_dict(apis_.entries());
}

py::dict ApiRegistry::hooks() const
{
    return as_dict(hooks_.entries());
}

} // namespace brackwood::python
