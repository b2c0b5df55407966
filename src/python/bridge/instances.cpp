#include "python/bridge/instances.hpp"

#include "python/bridge/patchable.hpp"

#include <map>
#include <typeindex>

namespace brackwood::python {
namespace {

constexpr const char* HANDLE_KEY = "__native__";

struct Handle {
    const NativeClass* native_class;
    std::shared_ptr<void> object;
};

std::map<std::type_index, NativeClass>& native_classes()
{
    static auto* const classes = new std::map<std::type_index, NativeClass>;
    return *classes;
}

py::object live_wrappers()
{
    return imported("_brackwood.objects", "live_wrappers");
}

py::tuple key_of(const Handle& handle)
{
    return py::make_tuple(reinterpret_cast<std::uintptr_t>(handle.object.get()),
                          reinterpret_cast<std::uintptr_t>(handle.native_class));
}

Handle* find_handle(py::handle wrapper)
{
    const auto table = instance_dict(wrapper);
    return table.contains(HANDLE_KEY) ? py::capsule(table[HANDLE_KEY]).get_pointer<Handle>() : nullptr;
}

Handle most_derived(Handle handle)
{
    for (const auto& [type, candidate] : native_classes()) {
        if (!candidate.from_base || *candidate.base != *handle.native_class->type)
            continue;
        if (void* derived = candidate.from_base(handle.object.get()))
            return most_derived({&candidate, {handle.object, derived}});
    }
    return handle;
}

py::object wrap(const Handle& given)
{
    const auto handle = most_derived(given);
    auto wrapper = live_wrappers().attr("get")(key_of(handle));
    if (wrapper.is_none()) {
        const auto& type = binding_of(*handle.native_class->type).type;
        wrapper = type.attr("__new__")(type);
        attach_instance(wrapper, *handle.native_class->type, handle.object);
    } else if (auto& held = find_handle(wrapper)->object; held.use_count() == 0) {
        // It was only lent so far. An owner stays: a pointer that came from `unwrap` would keep its own wrapper alive.
        held = handle.object;
    }
    return wrapper;
}

std::shared_ptr<void> unwrap(py::handle wrapper, const std::type_info& type)
{
    const auto& python_class = binding_of(type).type;
    if (!py::isinstance(wrapper, python_class))
        throw_wrong_type(std::string(py::str(python_class.attr("__name__"))), wrapper);
    const auto* handle = find_handle(wrapper);
    if (!handle)
        throw std::runtime_error("The launcher's object has not been built, or no longer exists.");

    void* object = handle->object.get();
    for (const auto* step = handle->native_class; *step->type != type; step = &native_classes().at(*step->base)) {
        // A class may derive from another in Python alone.
        if (!step->base)
            throw_wrong_type(std::string(py::str(python_class.attr("__name__"))), wrapper);
        object = step->to_base(object);
    }
    // Native code that keeps the object keeps its wrapper too, and with it the plugin's attributes.
    return {std::make_shared<std::pair<Shared, std::shared_ptr<void>>>(Shared(wrapper), handle->object), object};
}

} // namespace

void bind_native_class(const py::object& python_class, const NativeClass& native_class)
{
    const auto* known = &native_classes().try_emplace(*native_class.type, native_class).first->second;
    bind_type(*known->type, {
                                .type = python_class,
                                .load = [known](py::handle value) { return unwrap(value, *known->type); },
                                .dump =
                                    [known](const void* value) {
                                        return wrap({known, known->copy ? known->copy(value) : unowned(value)});
                                    },
                                .share =
                                    [known](std::shared_ptr<void> object) {
                                        return wrap({known, std::move(object)});
                                    },
                            });
}

void attach_instance(py::handle wrapper, const std::type_info& type, std::shared_ptr<void> object)
{
    auto* handle = new Handle{&native_classes().at(type), std::move(object)};
    instance_dict(wrapper)[HANDLE_KEY] = py::capsule(handle, [](void* last) { delete static_cast<Handle*>(last); });
    live_wrappers()[key_of(*handle)] = wrapper;
    if (auto* patches = handle->native_class->patches(handle->object.get()))
        patches->attach(wrapper);
}

void detach_instance(py::handle wrapper)
{
    if (const auto* handle = find_handle(wrapper))
        live_wrappers().attr("pop")(key_of(*handle), py::none());
    instance_dict(wrapper).clear();
}

py::dict instance_dict(py::handle wrapper)
{
    PyObject* table = PyObject_GenericGetDict(wrapper.ptr(), nullptr);
    if (!table)
        throw py::error_already_set();
    return py::reinterpret_steal<py::dict>(table);
}

} // namespace brackwood::python
