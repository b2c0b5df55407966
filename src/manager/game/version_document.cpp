#include "manager/game/version_document.hpp"

#include "core_lib/game/version_info.hpp"

namespace brackwood {

void require_readable_identity(const Json& document)
{
    if (!document.is_object())
        throw ValueError("Version manifest must be an object");
    for (const char* key : {"id", "inheritsFrom"}) {
        if (const auto& value = member(document, key); !value.is_null() && !value.is_string())
            throw ValueError(fmt::format("Version manifest \"{}\" must be a string", key));
    }
}

Json parse_version_document(std::string_view bytes, const std::optional<std::string>& version_id)
{
    auto document = parse_json(bytes);
    require_readable_identity(document);
    validate_version_manifest(document, version_id);
    return document;
}

} // namespace brackwood
