/*
 * Converts documents to and from Python dicts and lists, and repeats native edits in the plugin's
 * objects. `load_document` and `dump_document` each make one `ValueCount` and pass it down the
 * recursion, so its limit covers the whole document. `write_back_document` compares a document
 * from before and after a change and touches only what differs. `index_document` walks a document
 * and its source side by side, so that the plugin's object for a container can be found by
 * address.
 */
#include "python/bridge/documents.hpp"

#include "python/bridge/convert.hpp"

#include <algorithm>

namespace brackwood::python {
namespace {

/// Turns a dict that contains itself into a `RecursionError`.
class Nesting {
public:
    Nesting()
    {
        // A constructor that throws runs no destructor, so `Py_LeaveRecursiveCall` is called only
        // after a successful enter.
        if (Py_EnterRecursiveCall(" while converting a document") != 0)
            throw py::error_already_set();
    }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    ~Nesting() { Py_LeaveRecursiveCall(); }
};

/// A plugin's document nests no deeper than the readers of documents take, so that whatever the launcher stores of it
/// can be read back; a plugin that raised Python's own limit would otherwise also overflow the stack here.
class LoadedLevel {
public:
    LoadedLevel()
    {
        if (++depth_ > MAX_DOCUMENT_DEPTH) {
            // The destructor does not run after the throw, so the level is given back here;
            // otherwise each refusal would leave this thread with one level less.
            --depth_;
            PyErr_SetString(PyExc_RecursionError,
                            fmt::format("a document nests deeper than {} levels", MAX_DOCUMENT_DEPTH).c_str());
            throw py::error_already_set();
        }
    }
    LoadedLevel(const LoadedLevel&) = delete;
    LoadedLevel& operator=(const LoadedLevel&) = delete;
    ~LoadedLevel() { --depth_; }

private:
    static thread_local std::size_t depth_;
};

thread_local std::size_t LoadedLevel::depth_ = 0;

/// Counts the values of a document that is converted, either way, up to as many as the readers of documents take: a
/// document that the launcher stores can then be read back, and neither side's memory grows past what one read
/// document makes of it, as a Python object takes 50 to 200 bytes.
class ValueCount {
public:
    void add()
    {
        // Exactly the maximum is allowed. Keys count too: {"a": 1} is three values, for the dict,
        // the key and the 1.
        if (++values_ > MAX_DOCUMENT_VALUES) {
            PyErr_SetString(PyExc_ValueError,
                            fmt::format("a document holds more than {} values", MAX_DOCUMENT_VALUES).c_str());
            throw py::error_already_set();
        }
    }

private:
    std::size_t values_ = 0;
};

Json load_value(py::handle value, ValueCount& count);

Json load_integer(py::handle value)
{
    // Only what is above the signed range becomes unsigned: 2**63 - 1 is stored signed, 2**63
    // unsigned, and 2**64 is refused as out of range.
    if (value > py::int_(std::numeric_limits<std::int64_t>::max()))
        return load_unsigned(value, std::numeric_limits<std::uint64_t>::max());
    return load_signed(value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

Json load_object(const py::dict& value, ValueCount& count)
{
    Json::object_t members;
    members.reserve(value.size());
    for (const auto& [key, member] : value) {
        // Keys are not converted: {1: "a"} is refused rather than stored under "1".
        if (!py::isinstance<py::str>(key))
            throw_wrong_type("a str as key", key);
        count.add();
        // A dict's keys are unique, so the linear search of `emplace` is not needed.
        members.emplace_back(std::string(py::reinterpret_borrow<py::str>(key)), load_value(member, count));
    }
    return members;
}

class WriteBack {
public:
    explicit WriteBack(std::span<const LoadedDocument> others) : others_(others) {}

    /// Returns `target` itself whenever it can hold the new value.
    py::object apply(py::handle target, const Json& before, const Json& after) const
    {
        if (before == after)
            return py::reinterpret_borrow<py::object>(target);
        if (before.is_object() && after.is_object() && py::isinstance<py::dict>(target))
            return apply_to_dict(py::reinterpret_borrow<py::dict>(target), before, after);
        // The lengths must agree too, because `apply_to_list` uses positions in `before` to index
        // `target`.
        if (before.is_array() && after.is_array() && py::isinstance<py::list>(target) &&
            py::len(target) == before.size())
            return apply_to_list(py::reinterpret_borrow<py::list>(target), before, after);
        return create(after);
    }

private:
    py::object create(const Json& value) const
    {
        // Looked up by value, so the first equal document wins. Empty containers and scalars are
        // left out, as equality says little about where they came from.
        if (value.is_structured() && !value.empty()) {
            const auto kept =
                std::ranges::find_if(others_, [&](const auto& other) { return *other.document == value; });
            if (kept != others_.end())
                return py::reinterpret_borrow<py::object>(kept->source);
        }
        return dump_document(value);
    }

    py::object apply_to_dict(const py::dict& target, const Json& before, const Json& after) const
    {
        for (const auto& [key, value] : before.items()) {
            // `pop` has a default because the plugin may have removed the key already. Keys that
            // neither document knows stay in the dict.
            if (!after.contains(key))
                target.attr("pop")(dump_text(key), py::none());
        }
        for (const auto& [key, value] : after.items()) {
            const auto name = dump_text(key);
            const auto old = before.find(key);
            // `apply` returns the same object when it could edit it, so this assignment swaps the
            // object only for new or replaced values.
            target[name] =
                old != before.end() && target.contains(name) ? apply(target[name], *old, value) : create(value);
        }
        return target;
    }

    py::object apply_to_list(const py::list& target, const Json& before, const Json& after) const
    {
        std::vector<bool> used(before.size());
        std::vector<py::object> items(after.size());
        // The first pass lets each new item claim the first unclaimed old item that equals it.
        // From [A, B, C] to [A, C], the old objects 0 and 2 are reused and B is dropped.
        for (std::size_t index = 0; index < after.size(); ++index) {
            for (std::size_t old = 0; old < before.size() && !items[index]; ++old) {
                if (!used[old] && before[old] == after[index]) {
                    used[old] = true;
                    items[index] = target[old];
                }
            }
        }

        py::list result;
        // This pass must follow the whole matching. From [A, B] to [D, A], A is claimed by
        // position 1, so D at position 0 is created and A is not edited into it. From [A, B] to
        // [A, D], B is unclaimed, so `apply` may edit it in place.
        for (std::size_t index = 0; index < after.size(); ++index) {
            if (items[index])
                result.append(items[index]);
            else if (before.size() == after.size() && !used[index])
                result.append(apply(target[index], before[index], after[index]));
            else
                result.append(create(after[index]));
        }
        // Replaces the contents and not the list, so the plugin's references to it still see the
        // result.
        target[py::slice(0, PY_SSIZE_T_MAX, 1)] = result;
        return target;
    }

    std::span<const LoadedDocument> others_;
};

Json load_value(py::handle value, ValueCount& count)
{
    count.add();
    if (value.is_none())
        return nullptr;
    // Before the int test, since bool is a subclass of int in Python.
    if (py::isinstance<py::bool_>(value))
        return value.ptr() == Py_True;
    if (py::isinstance<py::int_>(value))
        return load_integer(value);
    if (py::isinstance<py::float_>(value))
        return PyFloat_AsDouble(value.ptr());
    // An enum stands for its `value`. One that is also a str must be caught before the str test,
    // where `str()` may give the member's name; the exact check spares plain strings this lookup.
    if (!PyUnicode_CheckExact(value.ptr()) && py::isinstance(value, imported("enum", "Enum")))
        return load_value(value.attr("value"), count);
    if (py::isinstance<py::str>(value) || py::hasattr(value, "__fspath__"))
        return std::string(py::str(value));

    const Nesting nesting;
    const LoadedLevel level;
    if (is_mapping(value))
        return load_object(py::reinterpret_borrow<py::object>(value), count);
    // Sets and bytes are refused here; a UUID is taken as its text.
    if (!py::isinstance<py::list>(value) && !py::isinstance<py::tuple>(value)) {
        if (!py::isinstance(value, imported("uuid", "UUID")))
            throw_wrong_type("a JSON value", value);
        return std::string(py::str(value));
    }
    auto items = Json::array();
    for (const auto item : value)
        items.push_back(load_value(item, count));
    return items;
}

py::object dump_value(const Json& document, ValueCount& count)
{
    const Nesting nesting;
    count.add();
    switch (document.type()) {
    case Json::value_t::boolean:
        return py::bool_(document.get<bool>());
    case Json::value_t::number_integer:
        return py::int_(document.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return py::int_(document.get<std::uint64_t>());
    case Json::value_t::number_float:
        return py::float_(document.get<double>());
    case Json::value_t::string:
        return dump_text(document.get_ref<const std::string&>());
    case Json::value_t::array: {
        py::list items;
        for (const auto& item : document)
            items.append(dump_value(item, count));
        return items;
    }
    case Json::value_t::object: {
        py::dict members;
        for (const auto& [key, member] : document.items()) {
            count.add();
            members[dump_text(key)] = dump_value(member, count);
        }
        return members;
    }
    default:
        // Null, and the kinds that JSON text cannot hold, such as binary.
        return py::none();
    }
}

} // namespace

Json load_document(py::handle value)
{
    ValueCount count;
    return load_value(value, count);
}

py::object dump_document(const Json& document)
{
    ValueCount count;
    return dump_value(document, count);
}

void write_back_document(py::handle target, const Json& before, const Json& after,
                         std::span<const LoadedDocument> others)
{
    // The returned object is dropped, so at the top level only edits made inside the dict or list
    // reach the plugin; there is no parent in which to put a replacement.
    WriteBack(others).apply(target, before, after);
}

void index_document(const LoadedDocument& loaded, std::unordered_map<const void*, py::object>& index)
{
    const auto& [document, source] = loaded;
    if (document->is_object() && py::isinstance<py::dict>(source)) {
        // The index holds its own reference to the object, while the key is a bare address that is
        // good only as long as the document's containers are not moved or freed.
        index[document] = py::reinterpret_borrow<py::object>(source);
        for (const auto& [key, member] : document->items()) {
            // `get` gives None for a missing key, which matches neither kind and is not recorded.
            // The temporary it returns lives until the nested call is done.
            if (member.is_structured())
                index_document({&member, source.attr("get")(dump_text(key))}, index);
        }
    } else if (document->is_array() && (py::isinstance<py::list>(source) || py::isinstance<py::tuple>(source)) &&
               py::len(source) == document->size()) {
        index[document] = py::reinterpret_borrow<py::object>(source);
        // The lengths are equal here, so the two walks stay in step and `item` does not pass the
        // end.
        auto item = document->begin();
        for (const auto member : source)
            index_document({&*item++, member}, index);
    }
}

} // namespace brackwood::python
