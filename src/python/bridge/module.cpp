#include "python/bridge/module.hpp"

#include "core_lib/log/logger.hpp"

#include <algorithm>
#include <map>

namespace brackwood::python {
namespace {

std::multimap<std::string, void (*)(Module&)>& definitions()
{
    static std::multimap<std::string, void (*)(Module&)> table;
    return table;
}

void define(const py::object& object)
{
    Module module(object);
    const auto [first, last] = definitions().equal_range(load_text(object.attr("__name__")));
    std::for_each(first, last, [&](const auto& definition) { definition.second(module); });
}

} // namespace

Module::Module(py::object module) : module_(std::move(module)) {}

void Module::add_logger()
{
    module_.attr("logger") = imported("logging", "getLogger")(core_logger.name());
}

Class Module::record(const char* name, const Members& fields, const RecordOptions& options)
{
    return {module_, bind_record(module_, name, fields, options)};
}

void Module::run_source()
{
    imported("_brackwood.importer", "run_source")(module_);
}

py::object Module::pyqt_attribute(const char* path)
{
    return imported("pkgutil", "resolve_name")(std::string("PyQt6.") + path);
}

int Module::enum_number(const std::vector<std::pair<int, std::string>>& values, py::handle text)
{
    const auto found = std::ranges::find(values, load_text(text), &std::pair<int, std::string>::second);
    if (found == values.end())
        throw py::value_error(std::string(py::repr(text)) + " is not one of the allowed values");
    return found->first;
}

std::string Module::enum_text(const std::vector<std::pair<int, std::string>>& values, int number)
{
    const auto found = std::ranges::find(values, number, &std::pair<int, std::string>::first);
    return found == values.end() ? std::to_string(number) : found->second;
}

void Module::add_function(const char* signature, Native native)
{
    const auto function = make_function(module_, signature, std::move(native));
    module_.attr(function.attr("__name__")) = function;
}

Class Module::add_class(const char* name, const py::object& base)
{
    return {module_, imported("_brackwood.objects", "make_class")(module_, name, base ? base : py::none())};
}

ModuleDefinition::ModuleDefinition(const char* name, void (*define)(Module&))
{
    definitions().emplace(name, define);
}

void install_importer()
{
    py::set names;
    for (const auto& [name, definition] : definitions())
        names.add(name);
    imported("_brackwood.importer", "install")(names, make_callable(make_native(&define)));
}

void import_all_modules()
{
    imported("_brackwood.importer", "import_all")();
}

} // namespace brackwood::python
