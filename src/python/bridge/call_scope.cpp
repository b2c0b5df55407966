/*
 * Keeps the native copies of a call's arguments alive, writes native edits back into the plugin's
 * objects, and finds the plugin's object for an address the native side returns. Scopes nest as a
 * stack for each thread. Arguments are kept first, `finish` then writes back, and only after that
 * can sources be looked up.
 */
#include "python/bridge/call_scope.hpp"

#include "python/bridge/documents.hpp"

#include <utility>

namespace brackwood::python {
namespace {

thread_local CallScope* innermost = nullptr;

} // namespace

// Pushes this scope and remembers the one around it. Scopes must end in reverse order on the
// thread that opened them, as local variables do.
CallScope::CallScope() : outer_(std::exchange(innermost, this)) {}

CallScope::~CallScope()
{
    innermost = outer_;
}

CallScope& CallScope::current()
{
    if (!innermost)
        throw std::logic_error("A Python value can be borrowed only for the length of a call.");
    return *innermost;
}

void* CallScope::keep(py::handle source, std::shared_ptr<void> value, const std::type_info& type, WriteBack write_back)
{
    values_.push_back({py::reinterpret_borrow<py::object>(source), std::move(value), &type, write_back});
    // The pointer stays valid when the vector grows, because only the shared_ptr moves and not the
    // value. The same reason puts each document behind a unique_ptr.
    return values_.back().value.get();
}

Json& CallScope::keep_document(py::handle source, bool editable)
{
    auto value = std::make_unique<Json>(load_document(source));
    std::optional<Json> before;
    // The copy taken before the call is what edits are compared with; a read-only document does
    // without it and is skipped in `finish`.
    if (editable)
        before.emplace(*value);
    documents_.push_back({py::reinterpret_borrow<py::object>(source), std::move(value), std::move(before)});
    return *documents_.back().value;
}

void CallScope::finish()
{
    // The flag is set before the work, so a second call does nothing, even if the first one threw
    // halfway.
    if (std::exchange(finished_, true))
        return;

    for (const auto& document : documents_) {
        if (!document.before)
            continue;
        std::vector<LoadedDocument> others;
        for (const auto& other : documents_) {
            // Compared by identity: when the same dictionary is passed for two parameters, its
            // other copy is left out.
            if (!other.source.is(document.source))
                others.push_back({other.value.get(), other.source});
        }
        write_back_document(document.source, *document.before, *document.value, others);
    }
    for (const auto& kept : values_) {
        if (kept.write_back)
            kept.write_back(kept.source, kept.value.get());
    }
}

py::object CallScope::find_source(const void* address, const std::type_info& type)
{
    if (!innermost || !innermost->finished_)
        return {};
    if (type == typeid(Json))
        return innermost->find_document(address);
    for (const auto& kept : innermost->values_) {
        // The type is compared as well, since an object and its first member can share an address.
        if (kept.value.get() == address && *kept.type == type)
            return kept.source;
    }
    return {};
}

py::object CallScope::find_document(const void* address)
{
    // Built at the first lookup, so calls that return no reference into a document do not pay for
    // it. As lookups wait for `finish`, the index sees the documents after their edits.
    if (!document_index_) {
        document_index_.emplace();
        for (const auto& document : documents_)
            index_document({document.value.get(), document.source}, *document_index_);
    }
    const auto found = document_index_->find(address);
    return found == document_index_->end() ? py::object() : found->second;
}

} // namespace brackwood::python
