/*
 * Picks a conversion for a C++ type at compile time: `from_python` and `to_python` test the type
 * in a fixed order and hand it to a helper in `detail`, which calls them again for elements and
 * pointees. References, raw pointers, spans and string views come from `borrow`, which leaves all
 * but Qt objects with the current `CallScope`, so they must not be kept after the call. For a
 * non-const target it also registers `write_back`, which copies native edits into the plugin's
 * object. On the way out, the scope is asked first whether a declared value or a document has a
 * Python source.
 */
#pragma once

// `from_python<T>` and `to_python`. Both need the interpreter lock.
//
//   bool, numbers, std::string, QString       bool, int, float, str
//   fs::path                                  pathlib.Path; str is accepted too
//   Bytes, QByteArray, vectors of bytes       bytes
//   durations                                 seconds
//   Timestamp, DateTime                       datetime
//   Json                                      dict, list and so on; edits through `Json&` are written back
//   optional, null pointers, empty functions  None
//   pair, tuple, array / map / set / ranges   tuple / dict / set / list
//   std::function                             a callable, in both directions
//   QObjects and Qt's value types             their PyQt classes
//   anything else                             what a module has declared for it (module.hpp)

#include "python/bridge/call_scope.hpp"
#include "python/bridge/documents.hpp"
#include "python/bridge/errors.hpp"
#include "python/bridge/instances.hpp"
#include "python/bridge/traits.hpp"
#include "python/bridge/types.hpp"

#include <QString>

#include <filesystem>
#include <limits>

namespace brackwood::python {

/// Binary data that the native side keeps in a string.
struct Bytes {
    // The wrapper steers the string to Python bytes; a bare `std::string` is converted as text.
    std::string data;
};

bool load_truth(py::handle value);
std::int64_t load_signed(py::handle value, std::int64_t lowest, std::int64_t highest);
std::uint64_t load_unsigned(py::handle value, std::uint64_t highest);
double load_real(py::handle value);
/// A count of seconds that any clock can add: no nan, and nothing past a century either way, which is as good as for
/// ever and would otherwise overflow the clock's own unit.
double load_seconds(py::handle value);
std::string load_text(py::handle value);
std::string load_bytes(py::handle value);
std::filesystem::path load_path(py::handle value);
/// Any iterable but a text, whose letters are never what the caller meant.
py::list load_items(py::handle value);
py::list load_items(py::handle value, std::size_t count);
bool is_mapping(py::handle value);
py::dict load_mapping(py::handle value);
void require_callable(py::handle value);

py::str dump_text(std::string_view text);
py::object dump_path(const std::filesystem::path& path);

template <class T>
T from_python(py::handle value);
template <class T>
py::object to_python(T&& value);

/// Defined in function.hpp.
template <class Signature>
struct Callback;

namespace detail {

// The owner is type-erased, so the pointer inside must be a `T*` for the casts in `borrow` and
// `from_python`. `from_python` ends here for types it has no branch for, so such a type must be
// `QtObject` or `Declared`, or the two functions would call each other for ever.
template <class T>
std::shared_ptr<void> load_shared(py::handle value)
{
    if constexpr (QtObject<T>)
        return unowned(&load_qt_object<T>(value));
    else if constexpr (Declared<T>)
        return binding_of(typeid(T)).load(value);
    else
        return std::make_shared<T>(from_python<T>(value));
}

// Copies native edits into `source` and keeps the Python object itself, so that other references
// to it see the change. `edited` must point to a `T`. Types without a branch here, such as numbers
// and text, are left alone.
template <class T>
void write_back(py::handle source, const void* edited)
{
    const auto& value = *static_cast<const T*>(edited);
    if constexpr (Declared<T>) {
        if (const auto& apply = binding_of(typeid(T)).write_back)
            apply(source, edited);
    } else if constexpr (Map<T> || Set<T>) {
        // Cleared first, because `update` alone would keep the entries that native code removed.
        source.attr("clear")();
        source.attr("update")(to_python(value));
    } else if constexpr (Sequence<T>) {
        // A tuple or a generator can be loaded too, but its contents cannot be assigned.
        if (!py::isinstance<py::list>(source))
            return;
        if constexpr (Declared<typename T::value_type>) {
            // With the length unchanged, each element's edits go into the Python object at the
            // same position. With another length the positions no longer match, so the list gets
            // new contents below.
            if (py::len(source) == static_cast<std::size_t>(value.size())) {
                auto item = value.begin();
                for (const auto member : source)
                    write_back<typename T::value_type>(member, &*item++);
                return;
            }
        }
        // The slice is clipped to the list's length, so it replaces all of it: [1, 2, 3] edited to
        // {4, 5} is the same list holding [4, 5].
        source[py::slice(0, PY_SSIZE_T_MAX, 1)] = to_python(value);
    }
}

/// A value that lives until the current call ends.
template <class T>
T& borrow(py::handle value)
{
    using Plain = std::remove_const_t<T>;
    // A function that takes `const shared_ptr&` means an object; one that can do without takes it by value.
    if (Is<Plain, std::shared_ptr> && value.is_none())
        throw_wrong_type("an object", value);
    // Constness decides about writing back: `const T` passes false for a document and a null
    // function for other kept values.
    if constexpr (std::is_same_v<Plain, Json>)
        return CallScope::current().keep_document(value, !std::is_const_v<T>);
    else if constexpr (QtObject<Plain>)
        return load_qt_object<Plain>(value);
    else
        return *static_cast<T*>(CallScope::current().keep(value, load_shared<Plain>(value), typeid(Plain),
                                                          std::is_const_v<T> ? nullptr : &write_back<Plain>));
}

// Tries the alternatives in their declared order and takes the first that raises no
// `py::type_error`, so a wide type hides those after it. Other errors end the search: for
// variant<int, std::string>, a huge int is a ValueError and is not tried as text.
template <class T, std::size_t Index = 0>
T load_variant(py::handle value)
{
    using Alternative = std::variant_alternative_t<Index, T>;
    if constexpr (Index + 1 < std::variant_size_v<T>) {
        try {
            // Everything has a truth value, so a flag would hide the alternatives after it.
            if (!std::is_same_v<Alternative, bool> || py::isinstance<py::bool_>(value))
                return T(std::in_place_index<Index>, from_python<Alternative>(value));
        } catch (const py::type_error&) {
            // Called inside the handler, so an error from a later alternative leaves the whole
            // search and is not caught again here.
            return load_variant<T, Index + 1>(value); // Not this alternative.
        }
        // Reached only for a `bool` alternative when the value is not a Python bool: in
        // variant<bool, int>, 5 passes by here and loads as the int.
        return load_variant<T, Index + 1>(value);
    } else {
        return T(std::in_place_index<Index>, from_python<Alternative>(value));
    }
}

template <class T>
T load_container(py::handle value)
{
    if constexpr (Tuple<T>) {
        // The count must match exactly; a mismatch is a type error, so `load_variant` can go on to
        // its next alternative.
        const auto items = load_items(value, std::tuple_size_v<T>);
        return [&]<std::size_t... Index>(std::index_sequence<Index...>)
        {
            return T{from_python<std::tuple_element_t<Index, T>>(items[Index])...};
        }
        (std::make_index_sequence<std::tuple_size_v<T>>());
    } else if constexpr (Span<T>) {
        // A span owns nothing, so the vector behind it stays in the call scope.
        return borrow<const std::vector<typename T::value_type>>(value);
    } else if constexpr (Map<T>) {
        T map;
        // In a `std::map`, the first of two keys that load to the same value wins: with path keys,
        // "a" and Path("a") are two keys to Python but one here.
        for (const auto& [key, member] : load_mapping(value))
            map.emplace(from_python<typename T::key_type>(key), from_python<typename T::mapped_type>(member));
        return map;
    } else {
        T items;
        for (const auto item : load_items(value))
            items.insert(items.end(), from_python<typename T::value_type>(item));
        return items;
    }
}

// None gives an empty `T`. Types that can be nothing else, such as `std::monostate`, end in the
// throw for other objects.
template <class T>
T load_nullable(py::handle value)
{
    if (value.is_none())
        return T{};
    // A raw pointer is lent for the call only; a `shared_ptr` holds the owner from `load_shared`
    // and gets no `write_back`.
    if constexpr (std::is_pointer_v<T>)
        return &borrow<std::remove_pointer_t<T>>(value);
    else if constexpr (Is<T, std::optional>)
        return T(std::in_place, from_python<typename T::value_type>(value));
    else if constexpr (Is<T, std::shared_ptr>)
        return std::static_pointer_cast<typename T::element_type>(
            load_shared<std::remove_const_t<typename T::element_type>>(value));
    else if constexpr (Is<T, QPointer>)
        return load_qt_pointer<std::remove_pointer_t<decltype(T().data())>>(value);
    else if constexpr (Is<T, std::function>)
        return Callback<T>::load(value);
    else if constexpr (std::is_same_v<T, std::exception_ptr>)
        return native_exception(value);
    else
        throw_wrong_type("None", value);
}

template <class T>
T load_scalar(py::handle value)
{
    // `bool` must come first: it also counts as an unsigned integer type, and 2 would then be an
    // out of range number instead of true.
    if constexpr (std::is_same_v<T, bool>) {
        return load_truth(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(load_real(value));
    } else if constexpr (std::is_unsigned_v<T>) {
        // The limit is that of `T`, so the cast loses nothing: a `std::uint8_t` takes 255 and
        // refuses 256.
        return static_cast<T>(load_unsigned(value, std::numeric_limits<T>::max()));
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(load_signed(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else if constexpr (Is<T, std::chrono::duration>) {
        // Rounds up, so a short wait does not become none: 0.0004 seconds is 1 ms, not 0.
        return std::chrono::ceil<T>(std::chrono::duration<double>(load_seconds(value)));
    } else if constexpr (std::is_same_v<T, std::string_view>) {
        // The view points into a string that the call scope holds; a local one would be gone on
        // return.
        return borrow<const std::string>(value);
    } else if constexpr (std::is_same_v<T, QString>) {
        return QString::fromStdString(load_text(value));
    } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
        return load_path(value);
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return {load_bytes(value)};
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        return QByteArray::fromStdString(load_bytes(value));
    } else if constexpr (ByteVector<T>) {
        const auto bytes = load_bytes(value);
        const auto* first = reinterpret_cast<const typename T::value_type*>(bytes.data());
        return T(first, first + bytes.size());
    } else {
        return load_text(value);
    }
}

// Tests `bool` before the integers, or True would reach Python as 1. A duration becomes seconds:
// 1500 ms gives 1.5.
template <class T>
py::object dump_scalar(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return py::bool_(value);
    else if constexpr (std::is_floating_point_v<T>)
        return py::float_(static_cast<double>(value));
    else if constexpr (std::is_integral_v<T>)
        return py::int_(value);
    else if constexpr (Is<T, std::chrono::duration>)
        return py::float_(std::chrono::duration<double>(value).count());
    else if constexpr (std::is_same_v<T, QString>)
        return dump_text(value.toStdString());
    else if constexpr (std::is_same_v<T, std::filesystem::path>)
        return dump_path(value);
    else if constexpr (std::is_same_v<T, Bytes>)
        return py::bytes(value.data);
    else if constexpr (std::is_same_v<T, QByteArray> || ByteVector<T>)
        return py::bytes(reinterpret_cast<const char*>(value.data()), static_cast<std::size_t>(value.size()));
    else
        return dump_text(value);
}

template <class T>
py::object dump_declared(const T& value)
{
    // The lookup goes by address and type, so a value that came from a plugin's object is returned
    // as that object and keeps its identity.
    if (auto source = CallScope::find_source(&value, typeid(T)))
        return source;
    if constexpr (std::is_polymorphic_v<T>) {
        // A manager or the like: the launcher owns it, and it is never copied.
        if (binding_of(typeid(T)).share)
            return share_instance(std::static_pointer_cast<T>(unowned(&value)));
    }
    return binding_of(typeid(T)).dump(&value);
}

template <class T>
py::object dump_nullable(const T& value)
{
    if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, std::nullopt_t>) {
        return py::none();
    } else {
        if (!value)
            return py::none();
        // Functions and exceptions come before `*value`, which neither type supports.
        if constexpr (Is<T, std::function>) {
            return Callback<T>::dump(value);
        } else if constexpr (std::is_same_v<T, std::exception_ptr>) {
            return python_exception(value);
        } else {
            using Target = std::remove_cvref_t<decltype(*value)>;
            if constexpr (Is<T, std::shared_ptr> && Declared<Target>) {
                if (binding_of(typeid(Target)).share)
                    return share_instance(std::const_pointer_cast<Target>(value));
            }
            return to_python(*value);
        }
    }
}

template <class T>
py::object dump_container(const T& value)
{
    if constexpr (Tuple<T>) {
        return std::apply([](const auto&... items) { return py::make_tuple(to_python(items)...); }, value);
    } else if constexpr (Map<T>) {
        py::dict members;
        for (const auto& [key, member] : value)
            members[to_python(key)] = to_python(member);
        return members;
    } else {
        py::list items;
        for (const auto& item : value)
            items.append(to_python(item));
        return Set<T> ? py::object(py::set(items)) : py::object(items);
    }
}

} // namespace detail

template <class T>
T from_python(py::handle value)
{
    using namespace detail;
    // A reference needs a value that outlives this function, hence the call scope. The later
    // branches return by value, and the last one copies out of the object that `load_shared`
    // found.
    if constexpr (std::is_reference_v<T>)
        return static_cast<T>(borrow<std::remove_reference_t<T>>(value));
    else if constexpr (std::is_const_v<T>)
        return from_python<std::remove_const_t<T>>(value);
    else if constexpr (std::is_same_v<T, py::handle> || std::is_same_v<T, Shared>)
        return T(value);
    else if constexpr (Raw<T>)
        return T(py::reinterpret_borrow<py::object>(value));
    else if constexpr (std::is_same_v<T, Json>)
        return load_document(value);
    else if constexpr (Scalar<T>)
        return load_scalar<T>(value);
    else if constexpr (Nullable<T>)
        return load_nullable<T>(value);
    else if constexpr (Is<T, std::reference_wrapper>)
        return borrow<typename T::type>(value);
    else if constexpr (Is<T, std::variant>)
        return load_variant<T>(value);
    else if constexpr (Container<T>)
        return load_container<T>(value);
    else
        return *static_cast<const T*>(load_shared<T>(value).get());
}

template <class T>
py::object to_python(T&& value)
{
    using namespace detail;
    using Plain = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<Plain, Shared>) {
        return value ? py::reinterpret_borrow<py::object>(value.get()) : py::none();
    } else if constexpr (Raw<Plain>) {
        return py::reinterpret_borrow<py::object>(value);
    } else if constexpr (std::is_same_v<Plain, Json>) {
        // A document is looked up by its address, so one that came from the plugin is returned as
        // the same dict or list; a copy has another address and is converted anew.
        auto source = CallScope::find_source(&value, typeid(Json));
        return source ? source : dump_document(value);
    } else if constexpr (Scalar<Plain>) {
        return dump_scalar<Plain>(value);
    } else if constexpr (Nullable<Plain>) {
        return dump_nullable<Plain>(value);
    } else if constexpr (Is<Plain, std::reference_wrapper>) {
        return to_python(value.get());
    } else if constexpr (Is<Plain, std::variant>) {
        return std::visit([](const auto& alternative) { return to_python(alternative); }, value);
    } else if constexpr (Container<Plain>) {
        return dump_container<Plain>(value);
    } else if constexpr (QtObject<Plain>) {
        return wrap_qt_object(const_cast<Plain&>(value));
    } else {
        return dump_declared<Plain>(value);
    }
}

/// A range of pairs as a dict, for a table that keeps its order.
template <class Range>
py::dict as_dict(const Range& pairs)
{
    // Python dicts keep insertion order, so the order of `pairs` survives; of two equal keys the
    // later value wins.
    py::dict members;
    for (const auto& [key, value] : pairs)
        members[to_python(key)] = to_python(value);
    return members;
}

template <class Range>
py::list as_list(const Range& items)
{
    return to_python(items);
}

// The return type turns the list from `to_python` into a tuple, which can be hashed if its items
// can.
template <class Range>
py::tuple as_tuple(const Range& items)
{
    return to_python(items);
}

} // namespace brackwood::python
