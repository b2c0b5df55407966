#pragma once

// How the conversions sort C++ types.

#include "core_lib/common/json.hpp"
#include "python/bridge/object.hpp"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace brackwood::python {

struct Bytes;

namespace detail {

template <class T, template <class...> class Template>
inline constexpr bool IS_INSTANCE = false;
template <template <class...> class Template, class... Arguments>
inline constexpr bool IS_INSTANCE<Template<Arguments...>, Template> = true;

template <class T, template <class...> class Template>
concept Is = IS_INSTANCE<T, Template>;

template <class T, class... Types>
concept OneOf = (std::is_same_v<T, Types> || ...);

/// pybind11's own handles, which can be used only with the lock held.
template <class T>
concept Raw = std::is_base_of_v<py::handle, T>;

template <class T>
concept QtObject = std::is_base_of_v<QObject, T>;

template <class T>
concept ByteVector = OneOf<T, std::vector<std::uint8_t>, std::vector<std::byte>>;

template <class T>
concept Scalar = std::is_arithmetic_v<T> || Is<T, std::chrono::duration> || ByteVector<T> || OneOf < std::decay_t<T>,
        std::string, std::string_view,
const char*, char*, QString, std::filesystem::path, Bytes, QByteArray > ;

template <class T>
concept Nullable = std::is_pointer_v<T> || Is<T, std::optional> || Is<T, std::shared_ptr> || Is<T, std::unique_ptr> ||
    Is<T, QPointer> || Is<T, std::function> || OneOf<T, std::exception_ptr, std::monostate, std::nullopt_t>;

/// QSize and its like have a tuple size too, but are neither of these.
template <class T>
concept Tuple = Is<T, std::pair> || Is<T, std::tuple> || requires(T array)
{
    std::tuple_size<T>::value;
    array.data();
};

template <class T>
concept Range = !Scalar<T> && !Raw<T> && !std::is_same_v<T, Json> && requires(const T& range)
{
    typename T::value_type;
    range.begin();
    range.end();
};

template <class T>
concept Span = Range<T> && requires
{
    T::extent;
};

template <class T>
concept Map = Range<T> && requires
{
    typename T::mapped_type;
};

template <class T>
concept Set = Range<T> && !Map<T> && requires
{
    typename T::key_type;
};

template <class T>
concept Sequence = Range<T> && !Map<T> && !Set<T> && !Tuple<T>;

template <class T>
concept Container = Tuple<T> || Range<T>;

/// What remains: records, enums and classes, whose Python form a module declares.
template <class T>
concept Declared = !(Raw<T> || OneOf<T, Json, Shared> || Scalar<T> || Nullable<T> || Container<T> || QtObject<T> ||
                     Is<T, std::variant> || Is<T, std::reference_wrapper>);

/// The signature of a function, a lambda or a member. A member's object is its first parameter.
template <class F>
struct SignatureOf {
    template <class R, class C, class... P>
    static auto call_operator(R (C::*)(P...) const) -> R (*)(P...);
    using Pointer = decltype(call_operator(&F::operator()));
};
template <class R, bool NoThrow, class... P>
struct SignatureOf<R (*)(P...) noexcept(NoThrow)> {
    using Pointer = R (*)(P...);
};
template <class R, class C, bool NoThrow, class... P>
struct SignatureOf<R (C::*)(P...) noexcept(NoThrow)> {
    using Pointer = R (*)(C&, P...);
};
template <class R, class C, bool NoThrow, class... P>
struct SignatureOf<R (C::*)(P...) const noexcept(NoThrow)> {
    using Pointer = R (*)(const C&, P...);
};
template <class T, class C>
requires std::is_object_v<T>
struct SignatureOf<T C::*> {
    using Pointer = const T& (*)(const C&);
};

} // namespace detail
} // namespace brackwood::python
