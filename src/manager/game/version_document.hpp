#pragma once

#include "core_lib/common/json.hpp"

namespace brackwood {

/// Throws `ValueError` for a document that is no object, or whose id or parent is something other than a text.
void require_readable_identity(const Json& document);

/// Parses and validates the document of `version_id`, or without one the list of versions. Throws `ValueError`.
Json parse_version_document(std::string_view bytes, const std::optional<std::string>& version_id);

/// The version that a document inherits from, or an empty text.
inline std::string parent_of(const Json& document)
{
    return text_at(document, "inheritsFrom").value_or("");
}

} // namespace brackwood
