#pragma once

// JSON documents as dicts and lists.

#include "core_lib/common/json.hpp"
#include "python/bridge/object.hpp"

#include <span>
#include <unordered_map>

namespace brackwood::python {

Json load_document(py::handle value);
py::object dump_document(const Json& document);

/// A document and the plugin's object that it was loaded from.
struct LoadedDocument {
    const Json* document;
    py::handle source;
};

/// Repeats in `target` the edit that turned `before` into `after`. Whatever did not change stays
/// the same object, and a part that was taken from one of `others` is that plugin's object.
void write_back_document(py::handle target, const Json& before, const Json& after,
                         std::span<const LoadedDocument> others);

/// Records the plugin's own dict or list for the address of every container in the document.
void index_document(const LoadedDocument& loaded, std::unordered_map<const void*, py::object>& index);

} // namespace brackwood::python
