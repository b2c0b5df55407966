#pragma once

#include "core_lib/common/json.hpp"
#include "python/bridge/object.hpp"

#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace brackwood::python {

/// One call across the boundary. It owns the values that the native side sees by reference, shows
/// their edits in the plugin's objects, and maps a returned reference back to those objects.
class CallScope {
public:
    using WriteBack = void (*)(py::handle source, const void* value);

    CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    ~CallScope();

    /// The innermost call of this thread.
    static CallScope& current();

    /// Keeps the value until the call ends. `write_back` is null for a value that is only read.
    void* keep(py::handle source, std::shared_ptr<void> value, const std::type_info& type, WriteBack write_back);
    Json& keep_document(py::handle source, bool editable);

    /// To be called once the native side has returned or thrown.
    void finish();

    /// After `finish`, the plugin's own object for an argument or for a part of a document; else null.
    static py::object find_source(const void* address, const std::type_info& type);

private:
    struct Value {
        py::object source;
        std::shared_ptr<void> value;
        const std::type_info* type;
        WriteBack write_back;
    };
    struct Document {
        py::object source;
        std::unique_ptr<Json> value;
        std::optional<Json> before;
    };

    py::object find_document(const void* address);

    CallScope* outer_;
    bool finished_ = false;
    std::vector<Value> values_;
    std::vector<Document> documents_;
    std::optional<std::unordered_map<const void*, py::object>> document_index_;
};

} // namespace brackwood::python
