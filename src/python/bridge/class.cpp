/*
 * Turns native callables into members of a Python class: functions, properties, fields and
 * signals. Each add method wraps its callable, sets the result as an attribute of the type, and
 * returns the class so that calls can be chained. Constructors of Qt objects take a separate path.
 */
#include "python/bridge/class.hpp"

namespace brackwood::python {
namespace {

std::string name_in(std::string_view signature)
{
    // "wait(self, timeout=10)" gives "wait"; a text without a parenthesis is returned whole.
    return std::string(signature.substr(0, signature.find('(')));
}

} // namespace

py::object make_function(py::handle module, std::string_view signature, Native native, bool is_method)
{
    // Read before `native` is moved away in the next statement.
    const auto layout = option_layout(native.parameters);
    const auto callable = make_callable(std::move(native), is_method ? name_in(signature) : std::string());
    return imported("_brackwood.functions", "make_function")(module, signature, callable, layout);
}

Class::Class(py::object module, py::object type) : module_(std::move(module)), type_(std::move(type)) {}

Class& Class::add_plain_constructor(const char* parameters, Native native)
{
    return add_method((std::string("__init__") + parameters).c_str(), std::move(native));
}

// The function is not stored as `__init__` but registered with the type, because the factory
// itself makes the object: it receives the class and returns the finished wrapper instead of
// filling a given `self`.
Class& Class::add_qt_constructor(const char* parameters, Native native)
{
    const auto create = make_function(module_, std::string("__init__") + parameters, std::move(native));
    imported("_brackwood.objects", "set_qt_constructor")(type_, create);
    return *this;
}

Class& Class::add_method(const char* signature, Native native)
{
    const auto name = name_in(signature);
    const auto method = make_function(module_, signature, std::move(native), true);
    // Puts the class in front of the name, so that a method `run_test` of a class `TestPage` shows
    // as "TestPage.run_test".
    method.attr("__qualname__") = load_text(type_.attr("__qualname__")) + '.' + name;
    type_.attr(name.c_str()) = method;
    return *this;
}

Class& Class::add_static(const char* signature, Native native)
{
    // Without staticmethod, Python would pass the instance as the first argument when the function
    // is called on one.
    type_.attr(name_in(signature).c_str()) = py::staticmethod(make_function(module_, signature, std::move(native)));
    return *this;
}

Class& Class::add_property(const char* name, Native getter)
{
    // No setter is given, so Python itself refuses assignment.
    type_.attr(name) = imported("builtins", "property")(make_callable(std::move(getter)));
    return *this;
}

Class& Class::add_field(const char* name, Native getter, std::optional<Native> setter)
{
    // None in place of the setter tells Field that there is nothing to write through.
    type_.attr(name) = imported("_brackwood.objects", "Field")(name, make_callable(std::move(getter)),
                                                               setter ? make_callable(std::move(*setter)) : py::none());
    return *this;
}

Class& Class::add_signal(const char* name, Native connect, Native emit)
{
    type_.attr(name) = imported("_brackwood.signals", "Signal")(name, make_callable(std::move(connect)),
                                                                make_callable(std::move(emit)));
    return *this;
}

} // namespace brackwood::python
