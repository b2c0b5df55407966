#pragma once

// The named fields of a plain struct: `BRACKWOOD_FIELDS(ProfileSummary, display_name, id, name)`.

#include "python/bridge/function.hpp"

namespace brackwood::python {

struct Member {
    std::string name;
    std::function<py::object(const void*)> get;
    std::function<void(void*, py::handle)> set;
    /// Whether None is a value of the field's type.
    bool nullable = false;
};

/// A struct's fields, without its type.
struct Members {
    const std::type_info* type;
    std::shared_ptr<void> (*create)();
    std::vector<Member> list;
};

template <class T>
struct Fields : Members {
    explicit Fields(std::vector<Member> members)
        : Members{&typeid(T), []() -> std::shared_ptr<void> { return std::make_shared<T>(); }, std::move(members)}
    {}
};

/// For a list written by hand, where a name differs: `Fields<T>({named_field<T>("id", &T::key), ...})`.
template <class T, class Value, class Owner>
Member named_field(std::string name, Value Owner::*field)
{
    return {
        std::move(name),
        [field](const void* record) { return to_python(static_cast<const T*>(record)->*field); },
        [field](void* record, py::handle value) { static_cast<T*>(record)->*field = from_python<Value>(value); },
        detail::Nullable<Value>,
    };
}

struct RecordOptions {
    /// How many leading fields must be given. The others default to their C++ initial values.
    std::size_t required = std::numeric_limits<std::size_t>::max();
    bool frozen = true;
    /// Fields that the text form leaves out.
    std::vector<std::string> secret{};
    /// A record whose fields this one starts with.
    const std::type_info* base = nullptr;
};

/// Each binds the struct, to a dataclass (which it returns), a tuple or a dict.
py::object bind_record(py::handle module, const char* name, const Members& members, const RecordOptions& options);
void bind_tuple(const Members& members);
void bind_mapping(const Members& members, bool as_options);

} // namespace brackwood::python

#define BRACKWOOD_FIELDS(Type, ...)                                                                                    \
    ::brackwood::python::Fields<Type>({BRACKWOOD_RESCAN(BRACKWOOD_MEMBERS(Type, __VA_ARGS__))})

// A macro cannot expand itself, so each rescan expands one more field: 64 at most.
#define BRACKWOOD_MEMBERS(Type, name, ...)                                                                             \
    ::brackwood::python::named_field<Type>(#name, &Type::name)                                                         \
        __VA_OPT__(, BRACKWOOD_MORE BRACKWOOD_PARENTHESES(Type, __VA_ARGS__))
#define BRACKWOOD_MORE() BRACKWOOD_MEMBERS
#define BRACKWOOD_PARENTHESES ()
#define BRACKWOOD_RESCAN(...)                                                                                          \
    BRACKWOOD_RESCAN_16(BRACKWOOD_RESCAN_16(BRACKWOOD_RESCAN_16(BRACKWOOD_RESCAN_16(__VA_ARGS__))))
#define BRACKWOOD_RESCAN_16(...)                                                                                       \
    BRACKWOOD_RESCAN_4(BRACKWOOD_RESCAN_4(BRACKWOOD_RESCAN_4(BRACKWOOD_RESCAN_4(__VA_ARGS__))))
#define BRACKWOOD_RESCAN_4(...)                                                                                        \
    BRACKWOOD_RESCAN_1(BRACKWOOD_RESCAN_1(BRACKWOOD_RESCAN_1(BRACKWOOD_RESCAN_1(__VA_ARGS__))))
#define BRACKWOOD_RESCAN_1(...) __VA_ARGS__
