#pragma once

// Lets the launcher's own calls see a plugin's patch. A class derived from `Patchable<Manager>`
// overrides each public operation with one line, giving its name and its number of parameters:
//
//     class PatchableSettingsManager final : public Patchable<SettingsManager> {
//     public:
//         using Patchable::Patchable;
//         BRACKWOOD_PATCHABLE(save, 1)
//         BRACKWOOD_PATCHABLE_CONST(choices, 2)
//     };
//
// The patch is called with the parameters of the method that is bound under the same name, so that
// method takes the operation's parameters in their order; it may add optional ones at the end.

#include "python/bridge/function.hpp"

#include <atomic>

namespace brackwood::python {

class Operation;

/// The operations of one object that plugins may patch.
class Patches {
public:
    Patches() = default;
    Patches(const Patches&) = delete;
    Patches& operator=(const Patches&) = delete;
    virtual ~Patches();

    /// Has the wrapper report every patch and every restore.
    void attach(py::handle wrapper);

    const Operation& operation(std::string_view name) const;

private:
    friend class Operation;

    std::vector<Operation*> operations_;
    Shared wrapper_;
};

/// How a patch is handed the arguments: by position, as Python code mostly calls, or each by its name, for an
/// operation whose callers name them all, so that a patch may take them as keyword-only.
enum class PatchCall { by_position, by_name };

class Operation {
public:
    Operation(Patches& owner, const char* name, std::vector<const std::type_info*> parameters = {},
              PatchCall call = PatchCall::by_position);

    template <class R, class... P>
    Operation(Patches& owner, const char* name, R (*)(P...), PatchCall call = PatchCall::by_position)
        : Operation(owner, name, {&typeid(std::remove_cvref_t<P>)...}, call)
    {}

    /// Without a patch this is one atomic read, and Python need not even be running.
    bool is_patched() const { return patched_.load(std::memory_order_acquire) && !is_original_call(); }

    template <class R, class... P>
    R call_patch(R (*)(P...), std::remove_reference_t<P>&... arguments) const
    {
        const auto call = [this](const py::tuple& values) { return invoke(values); };
        // A value that a patch gives has nowhere to live past the call, and storage kept for it would be overwritten
        // by the next call while a caller still held it. Such an operation returns by value; an object of a class
        // with virtual methods is the launcher's own, which outlives the call.
        static_assert(!std::is_reference_v<R> || std::is_polymorphic_v<std::remove_cvref_t<R>>,
                      "A patchable operation returns a value, not a reference to one");
        if constexpr (std::is_same_v<R, std::filesystem::path>) {
            // A patch that skips a save has no file to name.
            return call_python<std::optional<R>, P...>(call, arguments...).value_or(R());
        } else {
            return call_python<R, P...>(call, arguments...);
        }
    }

private:
    friend class Patches;

    bool is_original_call() const;
    void set_patched(bool patched);
    py::object invoke(const py::tuple& values) const;

    const Patches& owner_;
    const char* name_;
    std::vector<const std::type_info*> parameters_;
    PatchCall call_;
    /// Calls the patch with a tuple of the C++ arguments.
    Shared caller_;
    std::atomic<bool> patched_ = false;
};

/// Marks a call from Python to the class's own method, which a wrapping patch makes: it must reach
/// the launcher's code, not the patch again.
class OriginalCall {
public:
    OriginalCall(py::handle wrapper, std::string_view name);
    OriginalCall(const OriginalCall&) = delete;
    OriginalCall& operator=(const OriginalCall&) = delete;
    ~OriginalCall();

private:
    friend class Operation;

    py::handle wrapper_;
    std::string_view name_;
    OriginalCall* outer_;
};

template <class T>
class Patchable : public T, public Patches {
public:
    using Base = T;
    using T::T;
};

namespace detail {

template <class Signature>
struct Method;
template <class R, class... P>
struct Method<R(P...)> {
    using Result = R;
    using Pointer = R (*)(P...);
    template <std::size_t Index>
    using Parameter = std::tuple_element_t<Index, std::tuple<P...>>;
};
template <class R, class C, class... P>
struct Method<R (C::*)(P...)> : Method<R(P...)> {};
template <class R, class C, class... P>
struct Method<R (C::*)(P...) const> : Method<R(P...)> {};

} // namespace detail
} // namespace brackwood::python

#define BRACKWOOD_PATCHABLE(name, count) BRACKWOOD_PATCHABLE_AS(name, #name, count, , decltype(&Base::name))
#define BRACKWOOD_PATCHABLE_CONST(name, count) BRACKWOOD_PATCHABLE_AS(name, #name, count, const, decltype(&Base::name))
/// For an operation whose callers name every argument, which its patch then takes by name too.
#define BRACKWOOD_PATCHABLE_BY_NAME(name, count)                                                                       \
    BRACKWOOD_PATCHABLE_CALLED(name, #name, count, , by_name, decltype(&Base::name))

/// For a name that is overloaded, or differs in Python: `BRACKWOOD_PATCHABLE_AS(get, "get", 1, const, Json(int))`.
#define BRACKWOOD_PATCHABLE_AS(name, python_name, count, qualifier, ...)                                               \
    BRACKWOOD_PATCHABLE_CALLED(name, python_name, count, qualifier, by_position, __VA_ARGS__)
#define BRACKWOOD_PATCHABLE_CALLED(name, python_name, count, qualifier, call, ...)                                     \
    using name##_method = ::brackwood::python::detail::Method<__VA_ARGS__>;                                            \
    ::brackwood::python::Operation name##_operation{*this, python_name, name##_method::Pointer(),                      \
                                                    ::brackwood::python::PatchCall::call};                             \
    name##_method::Result name(BRACKWOOD_REPEAT_##count(BRACKWOOD_DECLARE, name)) qualifier override                   \
    {                                                                                                                  \
        if (!name##_operation.is_patched())                                                                            \
            return Base::name(BRACKWOOD_REPEAT_##count(BRACKWOOD_FORWARD, name));                                      \
        return name##_operation.call_patch(name##_method::Pointer()                                                    \
                                               BRACKWOOD_AFTER_COMMA(BRACKWOOD_REPEAT_##count(BRACKWOOD_PASS, name))); \
    }

#define BRACKWOOD_DECLARE(name, index) name##_method::Parameter<index> argument_##index
#define BRACKWOOD_FORWARD(name, index) std::forward<name##_method::Parameter<index>>(argument_##index)
#define BRACKWOOD_PASS(name, index) argument_##index
#define BRACKWOOD_AFTER_COMMA(...) __VA_OPT__(, ) __VA_ARGS__
#define BRACKWOOD_REPEAT_0(each, name)
#define BRACKWOOD_REPEAT_1(each, name) each(name, 0)
#define BRACKWOOD_REPEAT_2(each, name) BRACKWOOD_REPEAT_1(each, name), each(name, 1)
#define BRACKWOOD_REPEAT_3(each, name) BRACKWOOD_REPEAT_2(each, name), each(name, 2)
#define BRACKWOOD_REPEAT_4(each, name) BRACKWOOD_REPEAT_3(each, name), each(name, 3)
#define BRACKWOOD_REPEAT_5(each, name) BRACKWOOD_REPEAT_4(each, name), each(name, 4)
#define BRACKWOOD_REPEAT_6(each, name) BRACKWOOD_REPEAT_5(each, name), each(name, 5)
#define BRACKWOOD_REPEAT_7(each, name) BRACKWOOD_REPEAT_6(each, name), each(name, 6)
#define BRACKWOOD_REPEAT_8(each, name) BRACKWOOD_REPEAT_7(each, name), each(name, 7)
#define BRACKWOOD_REPEAT_9(each, name) BRACKWOOD_REPEAT_8(each, name), each(name, 8)
