#pragma once

// Calls across the boundary, in both directions.

#include "python/bridge/convert.hpp"

namespace brackwood::python {

/// A C++ callable that takes its arguments from a tuple.
struct Native {
    std::vector<const std::type_info*> parameters;
    std::function<py::object(const py::tuple&, CallScope&)> call;
};

/// A Python callable that passes its positional arguments to `native`. `operation` names the
/// method that it implements, if that may have been patched.
py::object make_callable(Native native, std::string operation = {});

/// For each parameter, the field names if it is an option struct, else None.
py::list option_layout(const std::vector<const std::type_info*>& parameters);

namespace detail {

template <class F, class R, class... P>
Native make_native(F function, R (*)(P...))
{
    // The lock is let go unless the function itself handles Python objects.
    constexpr bool needs_lock = (Raw<std::remove_cvref_t<R>> || ... || Raw<std::remove_cvref_t<P>>);
    auto run = [function](P... arguments) -> R {
        [[maybe_unused]] const std::conditional_t<needs_lock, std::monostate, Unlock> unlock{};
        return std::invoke(function, std::forward<P>(arguments)...);
    };
    auto call = [run]([[maybe_unused]] const py::tuple& arguments, CallScope& scope) -> py::object {
        return [&]<std::size_t... Index>(std::index_sequence<Index...>)->py::object
        {
            if constexpr (std::is_void_v<R>) {
                run(from_python<P>(arguments[Index])...);
                scope.finish();
                return py::none();
            } else {
                R result = run(from_python<P>(arguments[Index])...);
                scope.finish();
                return to_python(result);
            }
        }
        (std::index_sequence_for<P...>());
    };
    return {{&typeid(std::remove_cvref_t<P>)...}, std::move(call)};
}

/// Shows the native caller what Python did to an argument that it passed for editing.
template <class P>
void read_back([[maybe_unused]] P argument, [[maybe_unused]] py::handle value)
{
    using T = std::remove_reference_t<P>;
    if constexpr (std::is_lvalue_reference_v<P> && std::is_copy_assignable_v<T> && !std::is_polymorphic_v<T>)
        argument = from_python<T>(value);
}

} // namespace detail

template <class F>
Native make_native(F function)
{
    return detail::make_native(function, typename detail::SignatureOf<F>::Pointer());
}

/// The function, refused on every thread but the GUI's. One that takes a widget is so already.
template <class F>
auto on_gui_thread(F function)
{
    return [function]<class R, class... P>(R (*)(P...)) {
        return [function](P... arguments) -> R {
            check_plugin_gui_thread();
            return std::invoke(function, std::forward<P>(arguments)...);
        };
    }(typename detail::SignatureOf<F>::Pointer());
}

/// Runs `work` with the lock held. A Python exception leaves it as the C++ exception of its kind.
template <class Work>
decltype(auto) with_python(Work&& work)
{
    const Lock lock;
    try {
        const CallScope scope;
        return work();
    } catch (const py::error_already_set& error) {
        throw_native(error);
    } catch (const py::builtin_exception& error) {
        error.set_error();
        throw_native(py::error_already_set());
    }
}

/// Converts the arguments, hands them to `call` as a tuple, and converts its result.
template <class R, class... P, class Call>
R call_python(Call&& call, std::remove_reference_t<P>&... arguments)
{
    return with_python([&]() -> R {
        const py::tuple values = py::make_tuple(to_python(arguments)...);
        [[maybe_unused]] const py::object result = call(values);
        [[maybe_unused]] std::size_t index = 0;
        (detail::read_back<std::conditional_t<std::is_lvalue_reference_v<P>, P, const std::remove_reference_t<P>&>>(
             arguments, values[index++]),
         ...);
        if constexpr (!std::is_void_v<R>)
            return from_python<R>(result);
    });
}

/// A Python callable inside a `std::function`. It may be called on any thread.
template <class R, class... P>
struct Callback<std::function<R(P...)>> {
    Shared callable;

    R operator()(P... arguments) const
    {
        return call_python<R, P...>([this](const py::tuple& values) { return callable.get()(*values); }, arguments...);
    }

    static std::function<R(P...)> load(py::handle value)
    {
        require_callable(value);
        return Callback{Shared(value)};
    }

    static py::object dump(const std::function<R(P...)>& function)
    {
        if (const auto* own = function.template target<Callback>())
            return to_python(own->callable);
        return make_callable(make_native(function));
    }
};

} // namespace brackwood::python
