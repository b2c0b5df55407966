/*
 * Carries exceptions between C++ and Python so that either side can catch them as its own classes.
 * The `KINDS` table drives both directions and is searched from its end. `native_exception` wraps
 * a Python exception in `Raised`, which is caught as the native class and still holds the Python
 * object; `python_exception` hands that same object back. The other way, `convert_error` builds a
 * Python exception, and attaches the native original where the table cannot restore it.
 */
#include "python/bridge/errors.hpp"

#include "core_lib/common/http.hpp"
#include "core_lib/common/process.hpp"
#include "core_lib/common/traced_error.hpp"
#include "core_lib/game/authentication.hpp"
#include "python/bridge/convert.hpp"

#include <ranges>

namespace brackwood::python {
namespace {

constexpr const char* LAUNCHER = "core_lib.common.exception";
constexpr const char* HELPERS = "_brackwood.exceptions";
// `convert_error` stores the native original under this attribute, and `native_exception` reads
// it.
constexpr const char* ORIGINAL_KEY = "__native__";

class FromPython : public TracedError {
public:
    // Text and traceback are read now, while the interpreter is at hand, so that `text()`,
    // `traceback()` and `what()` are plain reads later.
    explicit FromPython(py::handle error)
        : error_(error), text_(load_text(imported(HELPERS, "text_of")(error))),
          traceback_(load_text(imported(HELPERS, "traceback_of")(error)))
    {}
    virtual ~FromPython() = default;

    py::object error() const { return to_python(error_); }
    const std::string& text() const { return text_; }
    const std::string& traceback() const override { return traceback_; }

private:
    Shared error_;
    std::string text_;
    std::string traceback_;
};

/// A Python exception that native code catches as `Error`.
template <class Error>
class Raised final : public Error, public FromPython {
public:
    Raised(Error native, py::handle error) : Error(std::move(native)), FromPython(error) {}

    // Answers with the Python text, so `load_error` need not fill in the native message.
    const char* what() const noexcept override { return text().c_str(); }
};

/// A plugin may have given the attribute any value, or skipped the constructor that sets it.
template <class T>
T attribute_of(py::handle error, const char* name)
{
    // A missing attribute reads as None; when `T` cannot be None or the getter raises, the result
    // is an empty `T`, so an int becomes 0. An error that left this function would hide the one
    // being converted.
    try {
        return from_python<T>(py::getattr(error, name, py::none()));
    } catch (const std::exception&) {
        return {};
    }
}

template <class Error>
Error load_error(py::handle error)
{
    const auto text = [&](const char* name) { return attribute_of<std::string>(error, name); };
    const auto user_message = attribute_of<std::optional<std::string>>(error, "user_message");
    // Exact classes are tested before the base tests, because their constructors take other
    // arguments than the rest of the family.
    if constexpr (std::is_same_v<Error, HashMismatchException>)
        return {text("hash_name"), text("got_hash"), text("expected_hash"), text("filepath")};
    else if constexpr (std::is_same_v<Error, LoaderUnsupportedSpecificVersion>)
        return {text("loader_name"), text("target_version")};
    else if constexpr (std::is_same_v<Error, ConfigValidationError>)
        return Error(std::vector<SectionProblems>());
    else if constexpr (std::is_base_of_v<LauncherHTTPException, Error>)
        return Error({}, attribute_of<std::optional<int>>(error, "status_code"), user_message);
    else if constexpr (std::is_base_of_v<LauncherException, Error>)
        return Error({}, user_message);
    else if constexpr (std::is_same_v<Error, FileError>)
        return {std::error_code(attribute_of<int>(error, "errno"), std::generic_category()), {}};
    else if constexpr (std::is_same_v<Error, Cancelled>)
        return {};
    else
        return Error("");
}

template <class Error>
std::exception_ptr raised(py::handle error)
{
    return std::make_exception_ptr(Raised<Error>(load_error<Error>(error), error));
}

template <class Error>
bool is_a(const std::exception& error)
{
    return dynamic_cast<const Error*>(&error) != nullptr;
}

// One row ties a Python class to native ones. `matches` picks the row for a native error, and
// `from_python` makes a native error from a Python one.
struct Kind {
    const char* module;
    const char* name;
    bool (*matches)(const std::exception&);
    std::exception_ptr (*from_python)(py::handle);
    // The class that `from_python` raises as; `convert_error` compares it with the error's own
    // class to see whether the row alone can restore it.
    const std::type_info& type;
    // Null for classes that exist already, which `define_exception_classes` skips.
    const char* base = nullptr;
    const char* user_message = nullptr;
};

// `Caught` and `Thrown` may differ: an `HttpError` becomes an OSError, but an OSError comes back
// as a `FileError`.
#define BRACKWOOD_GENERAL_KIND(module, name, Caught, Thrown)                                                           \
    {module, name, &is_a<Caught>, &raised<Thrown>, typeid(Thrown)},
// `#` turns the names into strings, so the Python class has the native one's name. Further
// arguments are ignored.
#define BRACKWOOD_LAUNCHER_KIND(Name, Base, ...)                                                                       \
    {LAUNCHER, #Name, &is_a<Name>, &raised<Name>, typeid(Name), #Base, Name::DEFAULT_USER_MESSAGE},

/// A class comes after its base, so a search starts at the end.
// clang-format off
const Kind KINDS[] = {
    BRACKWOOD_GENERAL_KIND("builtins", "RuntimeError", std::exception, std::runtime_error)
    BRACKWOOD_GENERAL_KIND("builtins", "ValueError", std::invalid_argument, ValueError)
    BRACKWOOD_GENERAL_KIND("builtins", "TypeError", TypeError, TypeError)
    BRACKWOOD_GENERAL_KIND("builtins", "LookupError", std::out_of_range, LookupError)
    BRACKWOOD_GENERAL_KIND(HELPERS, "MissingKeyError", KeyError, KeyError)
    BRACKWOOD_GENERAL_KIND("builtins", "OSError", HttpError, FileError)
    BRACKWOOD_GENERAL_KIND("builtins", "OSError", std::system_error, FileError)
    BRACKWOOD_GENERAL_KIND("builtins", "TimeoutError", ProcessTimeout, FileError)
    BRACKWOOD_GENERAL_KIND("builtins", "TimeoutError", LoginTimeout, FileError)
    BRACKWOOD_GENERAL_KIND(HELPERS, "Cancelled", Cancelled, Cancelled)
    {LAUNCHER, "HashMismatchException", &is_a<HashMismatchException>, &raised<HashMismatchException>,
     typeid(HashMismatchException), "Exception"},
    BRACKWOOD_LAUNCHER_KIND(LauncherException, Exception)
    BRACKWOOD_LAUNCHER_KIND(LauncherHTTPException, LauncherException)
    BRACKWOOD_PLAIN_EXCEPTIONS(BRACKWOOD_LAUNCHER_KIND)
    BRACKWOOD_LAUNCHER_KIND(AuthenticationSessionException, LauncherHTTPException)
    BRACKWOOD_LAUNCHER_KIND(ConfigValidationError, SettingsError)
    BRACKWOOD_LAUNCHER_KIND(LoaderUnsupportedSpecificVersion, LauncherException)
};
// clang-format on

py::dict problems_by_section(const ConfigValidationError& error)
{
    py::dict sections;
    for (const auto& section : error.errors) {
        py::list problems;
        for (const auto& [location, message] : section.problems)
            problems.append(py::dict(py::arg("loc") = as_tuple(location), py::arg("msg") = dump_text(message)));
        sections[dump_text(section.section)] = imported(HELPERS, "SectionError")(dump_text(section.text()), problems);
    }
    return sections;
}

py::dict fields_of(const std::exception& error)
{
    py::dict fields;
    if (const auto* ours = dynamic_cast<const LauncherException*>(&error))
        fields["user_message"] = to_python(ours->user_message());
    if (const auto* http = dynamic_cast<const LauncherHTTPException*>(&error))
        fields["status_code"] = to_python(http->status_code);
    if (const auto* invalid = dynamic_cast<const ConfigValidationError*>(&error))
        fields["errors"] = problems_by_section(*invalid);
    if (const auto* loader = dynamic_cast<const LoaderUnsupportedSpecificVersion*>(&error)) {
        fields["loader_name"] = to_python(loader->loader_name);
        fields["target_version"] = to_python(loader->target_version);
    }
    if (dynamic_cast<const HashMismatchException*>(&error))
        fields["message"] = to_python(error.what());
    // `default_error_condition` turns a system's own code into the portable one that `errno` uses:
    // on Windows, access denied is 5 and becomes 13.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        fields["errno"] = system->code().default_error_condition().value();
    return fields;
}

py::object convert_error(const std::exception& error, const std::exception_ptr& original)
{
    // The first row takes any `std::exception`, so the search always finds one and the result can
    // be dereferenced.
    const auto& kind =
        *std::ranges::find_if(KINDS | std::views::reverse, [&](const Kind& each) { return each.matches(error); });
    auto result =
        imported(HELPERS, "rebuild")(imported(kind.module, kind.name), dump_text(error.what()), fields_of(error));
    // A nested exception becomes `__cause__`, as `raise ... from` would set it; a longer chain is
    // followed through `python_exception`.
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&error); nested && nested->nested_ptr())
        result.attr("__cause__") = python_exception(nested->nested_ptr());
    // A patch may let it pass, to native code that catches a class which Python lacks.
    if (typeid(error) != kind.type || dynamic_cast<const ConfigValidationError*>(&error)) {
        // The capsule owns a copy of the pointer and frees it when it is destroyed. An `HttpError`
        // needs it, as its row throws `FileError`; a `ConfigValidationError` needs it because
        // `load_error` gives it no sections.
        result.attr(ORIGINAL_KEY) = py::capsule(new std::exception_ptr(original),
                                                [](void* last) { delete static_cast<std::exception_ptr*>(last); });
    }
    return result;
}

py::object with_traceback(const py::error_already_set& error)
{
    if (error.trace())
        PyException_SetTraceback(error.value().ptr(), error.trace().ptr());
    return error.value();
}

} // namespace

void define_exception_classes(py::handle module)
{
    for (const auto& kind : KINDS) {
        // The table lists bases first, so a base is defined before the classes that name it.
        if (kind.base)
            imported(HELPERS, "define")(module, kind.name, kind.base, kind.user_message);
    }
}

py::object python_exception(const std::exception_ptr& error)
{
    try {
        // The pointer must not be null. The order of the handlers matters: a `Raised` holds a
        // native exception too, and would otherwise be rebuilt instead of returned as the plugin's
        // object.
        std::rethrow_exception(error);
    } catch (const FromPython& raised) {
        return raised.error();
    } catch (const py::error_already_set& pending) {
        return with_traceback(pending);
    } catch (const py::builtin_exception& builtin) {
        // Makes it the pending Python error, which the next line fetches and clears.
        builtin.set_error();
        return py::error_already_set().value();
    } catch (const std::exception& native) {
        return convert_error(native, error);
    }
}

std::exception_ptr native_exception(py::handle error)
{
    if (!PyExceptionInstance_Check(error.ptr()))
        throw_wrong_type("an exception", error);
    // A native error that only passed through Python comes back as it was, with its class and
    // data.
    if (py::hasattr(error, ORIGINAL_KEY))
        return *py::capsule(error.attr(ORIGINAL_KEY)).get_pointer<std::exception_ptr>();
    // From the end, so a derived class is met before its base. A class without a row lands on a
    // listed base: a PermissionError becomes a `FileError` with its `errno`.
    for (const auto& kind : KINDS | std::views::reverse) {
        if (py::isinstance(error, imported(kind.module, kind.name)))
            return kind.from_python(error);
    }
    // For an AttributeError, say, which has no listed base; the Python object still travels with
    // it.
    return raised<std::runtime_error>(error);
}

// Always throws: the error is set in the interpreter, and `py::error_already_set` then fetches it
// to carry it up the native stack.
void raise_in_python(const std::exception_ptr& error)
{
    const auto value = python_exception(error);
    PyErr_SetObject(py::type::handle_of(value).ptr(), value.ptr());
    throw py::error_already_set();
}

void throw_native(const py::error_already_set& error)
{
    std::rethrow_exception(native_exception(with_traceback(error)));
}

// Skips the table and a stored original: the error is thrown as a `std::runtime_error` that is a
// `FromPython` as well, with the Python text and traceback.
void throw_traced(const py::error_already_set& error)
{
    std::rethrow_exception(raised<std::runtime_error>(with_traceback(error)));
}

} // namespace brackwood::python
