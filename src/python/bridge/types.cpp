#include "python/bridge/types.hpp"

#include "python/bridge/module.hpp"

#include <typeindex>
#include <unordered_map>

namespace brackwood::python {
namespace {

// Guarded by the interpreter lock. Never destroyed, like the interpreter whose objects it holds.
std::unordered_map<std::type_index, TypeBinding>& bindings()
{
    static auto* const table = new std::unordered_map<std::type_index, TypeBinding>;
    return *table;
}

} // namespace

void bind_type(const std::type_info& type, TypeBinding binding)
{
    // The first binding stays: two modules may each declare an option struct that they share.
    bindings().try_emplace(type, std::move(binding));
}

TypeBinding& amend_binding(const std::type_info& type)
{
    return bindings().at(type);
}

const TypeBinding* find_binding(const std::type_info& type)
{
    const auto found = bindings().find(type);
    return found == bindings().end() ? nullptr : &found->second;
}

const TypeBinding& binding_of(const std::type_info& type)
{
    if (!find_binding(type))
        import_all_modules();
    if (const auto* binding = find_binding(type))
        return *binding;

    std::string name = type.name();
    py::detail::clean_type_id(name);
    throw py::type_error(name + " has no Python form");
}

} // namespace brackwood::python
