/*
 * Loads Python objects into plain C++ values and dumps text and paths back. The loaders test an
 * object's type before they convert it, except `load_truth`, which takes any object. A wrong type
 * goes to `throw_wrong_type`, while a number outside its bounds is a ValueError. Text crosses as
 * UTF-8 with surrogateescape in both directions, so `load_text` undoes what `dump_text` did.
 */
#include "python/bridge/convert.hpp"

#include <fmt/format.h>

#include <cmath>

namespace brackwood::python {
namespace {

// Takes over the new reference that a C API call returned; null means that the call left a Python
// error set, which is thrown. A borrowed reference must not come here, as its count would drop
// once too often.
py::object checked(PyObject* result)
{
    if (!result)
        throw py::error_already_set();
    return py::reinterpret_steal<py::object>(result);
}

template <class Integer>
Integer load_integer(py::handle value, Integer lowest, Integer highest)
{
    if (!PyIndex_Check(value.ptr()))
        throw_wrong_type("an int", value);
    const auto number = checked(PyNumber_Index(value.ptr()));
    // Compared as Python ints, before the cast, so that no size can overflow: with `highest` 255,
    // both 256 and 2**70 raise ValueError.
    if (number < py::int_(lowest) || number > py::int_(highest))
        throw py::value_error(fmt::format("{} is out of range", std::string(py::str(number))));
    return number.cast<Integer>();
}

} // namespace

bool load_truth(py::handle value)
{
    return py::bool_(py::reinterpret_borrow<py::object>(value));
}

std::int64_t load_signed(py::handle value, std::int64_t lowest, std::int64_t highest)
{
    return load_integer(value, lowest, highest);
}

std::uint64_t load_unsigned(py::handle value, std::uint64_t highest)
{
    return load_integer<std::uint64_t>(value, 0, highest);
}

double load_real(py::handle value)
{
    // Strings are refused here because `py::float_` would parse them. A bool is an int to Python,
    // so True loads as 1.0.
    if (!py::isinstance<py::float_>(value) && !py::isinstance<py::int_>(value))
        throw_wrong_type("a number", value);
    return py::float_(py::reinterpret_borrow<py::object>(value));
}

double load_seconds(py::handle value)
{
    // 3155760000 seconds, or about 3.2e18 nanoseconds, which still fits a signed 64-bit count
    // (9.2e18).
    constexpr double CENTURY = 100 * 365.25 * 24 * 3600;
    const double seconds = load_real(value);
    // `std::clamp` would let nan through, as comparisons with it are false; an infinity is clamped
    // to a century.
    if (std::isnan(seconds))
        throw py::value_error("a duration cannot be nan");
    return std::clamp(seconds, -CENTURY, CENTURY);
}

std::string load_text(py::handle value)
{
    if (py::isinstance<py::str>(value))
        return py::bytes(checked(PyUnicode_AsEncodedString(value.ptr(), "utf-8", "surrogateescape")));
    if (!py::hasattr(value, "__fspath__"))
        throw_wrong_type("a str", value);
    // `__fspath__` may return bytes, which have no `__fspath__` of their own, so the second round
    // refuses them.
    return load_text(checked(PyOS_FSPath(value.ptr())));
}

std::string load_bytes(py::handle value)
{
    // `PyBytes_FromObject` alone would also accept a list of ints.
    if (!PyObject_CheckBuffer(value.ptr()))
        throw_wrong_type("bytes", value);
    return py::bytes(checked(PyBytes_FromObject(value.ptr())));
}

std::filesystem::path load_path(py::handle value)
{
    if (!py::isinstance<py::str>(value) && !py::hasattr(value, "__fspath__"))
        throw_wrong_type("a str or a path", value);
    const auto text = load_text(value);
    // System calls stop at the first null byte, so "a\0b" would open "a".
    if (text.find('\0') != std::string::npos)
        throw py::value_error("embedded null byte");
    return text;
}

py::list load_items(py::handle value)
{
    if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) || !py::isinstance<py::iterable>(value))
        throw_wrong_type("a list", value);
    return checked(PySequence_List(value.ptr()));
}

py::list load_items(py::handle value, std::size_t count)
{
    auto items = load_items(value);
    if (items.size() != count)
        throw py::type_error(fmt::format("expected {} items, not {}", count, items.size()));
    return items;
}

bool is_mapping(py::handle value)
{
    // Lists pass `PyMapping_Check` as well, so `keys` tells a mapping apart.
    return py::isinstance<py::dict>(value) || (PyMapping_Check(value.ptr()) != 0 && py::hasattr(value, "keys"));
}

py::dict load_mapping(py::handle value)
{
    if (!is_mapping(value))
        throw_wrong_type("a dict", value);
    // A dict is returned as itself, another mapping as a new dict.
    return py::reinterpret_borrow<py::object>(value);
}

void require_callable(py::handle value)
{
    if (PyCallable_Check(value.ptr()) == 0)
        throw_wrong_type("a callable", value);
}

py::str dump_text(std::string_view text)
{
    // A file name or a game's output need not be valid UTF-8, and must survive the round trip. The size goes with it.
    // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage)
    return checked(PyUnicode_DecodeUTF8(text.data(), std::ssize(text), "surrogateescape"));
}

py::object dump_path(const std::filesystem::path& path)
{
    return imported("pathlib", "Path")(dump_text(path.string()));
}

} // namespace brackwood::python
