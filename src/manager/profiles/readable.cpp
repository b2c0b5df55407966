#include "manager/profiles/readable.hpp"

#include "core_lib/game/profile.hpp"
#include "core_lib/game/version_list.hpp"

namespace brackwood {

std::optional<Json> usable_record(const Json& record)
{
    if (!record.is_object())
        return std::nullopt;
    Json usable = record;
    // As the official launcher writes its "Latest release" and "Latest snapshot" profiles.
    if (const auto type = text_at(record, "type");
        !record.contains("lastVersionId") && type && LATEST_VERSION_ALIASES.contains(*type))
        usable["lastVersionId"] = *type;
    if (profile_document::is_profile_valid(usable))
        return usable;
    // Some launchers write 0 x 0 for "no size", and the stored value stays for them.
    usable.erase("resolution");
    return profile_document::is_profile_valid(usable) ? std::make_optional(std::move(usable)) : std::nullopt;
}

bool is_usable_record(const Json& record)
{
    return profile_document::is_profile_valid(record) || usable_record(record);
}

bool is_usable_edit(const Json& edited, const Json& stored)
{
    const auto usable = usable_record(edited);
    if (!usable)
        return false;
    const bool keeps_unusable_size = edited.contains("resolution") && !usable->contains("resolution");
    return !keeps_unusable_size || same_json(member(edited, "resolution"), member(stored, "resolution"));
}

bool is_usable_document(const Json& profiles)
{
    const auto* settings = find_member(profiles, "settings");
    return member(profiles, "profiles").is_object() && (!settings || settings->is_object());
}

std::vector<std::string> unusable_ids(const Json& profiles)
{
    std::vector<std::string> ids;
    for (const auto& [id, record] : profile_document::list_profiles(profiles).items()) {
        if (!is_usable_record(record))
            ids.push_back(id);
    }
    return ids;
}

} // namespace brackwood
