#include "manager/profiles/queries.hpp"

#include "core_lib/game/profile.hpp"
#include "manager/profiles/presentation.hpp"
#include "manager/profiles/readable.hpp"

#include <limits>

namespace brackwood {

namespace {

using profile_document::Profile;

ProfileSummary summary_of(const std::string& id, const Profile& profile)
{
    return {.display_name = profile_display_name(profile.name, profile.version_id),
            .id = id,
            .name = profile.name,
            .version_id = profile.version_id,
            .version_type = profile.type,
            .icon = profile.icon,
            .last_used = profile.last_used ? std::make_optional(std::get<DateTime>(*profile.last_used)) : std::nullopt};
}

std::optional<WindowSize> window_size_of(const Json& resolution)
{
    const auto side = [&](std::string_view key) {
        const std::int64_t largest = std::numeric_limits<int>::max();
        return static_cast<int>(std::min(integer_at(resolution, key).value_or(0), largest));
    };
    if (resolution.empty())
        return std::nullopt;
    return WindowSize{side("width"), side("height")};
}

std::string sorting_of(const Json& profiles)
{
    const auto* sorting = find_member(member(profiles, "settings"), "profileSorting");
    return sorting ? display_text(*sorting) : "ByLastPlayed";
}

} // namespace

std::vector<ProfileSummary> profile_summaries(const Json& profiles)
{
    std::vector<ProfileSummary> summaries;
    for (const auto& [id, record] : profile_document::list_profiles(profiles).items()) {
        // Most records pass as they are, and copying their pictures would cost each listing.
        if (profile_document::is_profile_valid(record))
            summaries.push_back(summary_of(id, profile_document::convert_profile_data_to_object(record)));
        else if (const auto usable = usable_record(record))
            summaries.push_back(summary_of(id, profile_document::convert_profile_data_to_object(*usable)));
    }
    return sort_profile_summaries(std::move(summaries), sorting_of(profiles),
                                  profile_document::get_current_profile_id(profiles));
}

ProfileDetail profile_detail(const Json& profiles, const std::string& profile_id)
{
    const auto usable = usable_record(profile_document::get_profile(profiles, profile_id));
    if (!usable)
        throw ProfileException(fmt::format("Profile {} cannot be read.", profile_id));
    const auto profile = profile_document::convert_profile_data_to_object(*usable);
    ProfileDetail detail{summary_of(profile_id, profile)};
    if (!profile.game_dir.empty())
        detail.game_dir = profile.game_dir;
    detail.java_args = profile.java_args;
    detail.resolution = window_size_of(profile.resolution);
    detail.created = std::get<DateTime>(profile.created);
    return detail;
}

} // namespace brackwood
