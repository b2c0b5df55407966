#include "python/bridge/instances.hpp"
#include "python/bridge/module.hpp"
#include "python/bridge/patchable.hpp"

#include <unordered_map>

namespace brackwood::python {
namespace {

struct QtClass {
    py::object python_class;
    bool (*is_instance)(QObject*);
};

struct Registry {
    /// A class comes after its bases.
    std::vector<QtClass> classes;
    /// The wrappers that live as long as their objects.
    std::unordered_map<QObject*, py::object> kept;
};

Registry& registry()
{
    static auto* const instance = new Registry;
    return *instance;
}

py::object sip(const char* name)
{
    return imported("PyQt6.sip", name);
}

py::object pyqt_wrapper(QObject& object)
{
    return sip("wrapinstance")(reinterpret_cast<std::uintptr_t>(&object), pyqt_class(*object.metaObject()));
}

void forget(QObject* object)
{
    const Lock lock;
    const auto entry = registry().kept.extract(object);
    if (!entry.empty() && !load_truth(sip("isdeleted")(entry.mapped())))
        sip("setdeleted")(entry.mapped());
}

void keep(QObject& object, const py::object& wrapper)
{
    if (registry().kept.try_emplace(&object, wrapper).second)
        QObject::connect(&object, &QObject::destroyed, &forget);
}

} // namespace

void bind_qt_class(const py::object& python_class, const std::type_info& type, bool (*is_instance)(QObject*))
{
    bind_type(type, {.type = python_class});
    registry().classes.push_back({python_class, is_instance});
}

py::object pyqt_class(const QMetaObject& meta_object)
{
    for (const char* name : {"PyQt6.QtCore", "PyQt6.QtGui", "PyQt6.QtWidgets"}) {
        const auto module = py::module_::import(name);
        if (py::hasattr(module, meta_object.className()))
            return module.attr(meta_object.className());
    }
    return pyqt_class(*meta_object.superClass());
}

py::object wrap_qt_object(QObject& object)
{
    if (const auto kept = registry().kept.find(&object); kept != registry().kept.end())
        return kept->second;

    import_all_modules();
    auto wrapper = pyqt_wrapper(object);
    if (load_truth(sip("ispycreated")(wrapper)) || load_truth(sip("ispyowned")(wrapper)))
        return wrapper;

    const auto& classes = registry().classes;
    const auto bound =
        std::find_if(classes.rbegin(), classes.rend(), [&](const auto& entry) { return entry.is_instance(&object); });
    if (bound != classes.rend() && !py::isinstance(wrapper, bound->python_class))
        wrapper.attr("__class__") = bound->python_class;
    keep(object, wrapper);
    if (auto* patches = dynamic_cast<Patches*>(&object))
        patches->attach(wrapper);
    return wrapper;
}

py::object wrap_new_qt_object(QObject& object, py::handle python_class)
{
    auto wrapper = pyqt_wrapper(object);
    wrapper.attr("__class__") = python_class;
    if (object.parent())
        keep(object, wrapper);
    else
        sip("transferback")(wrapper);
    return wrapper;
}

void adopt_qt_object(QObject& object)
{
    const Lock lock;
    const auto wrapper = pyqt_wrapper(object);
    sip("transferto")(wrapper, py::none());
    keep(object, wrapper);
}

QObject* find_qt_object(py::handle value)
{
    if (!py::isinstance(value, imported("PyQt6.QtCore", "QObject")))
        return nullptr;
    // QObject is always the first base, so the address needs no adjusting.
    return static_cast<QObject*>(PyLong_AsVoidPtr(sip("unwrapinstance")(value).ptr()));
}

} // namespace brackwood::python
