// What the profile manager tells about the document in memory.

#include "core_lib/game/profile.hpp"
#include "manager/app.hpp"
#include "manager/profiles/presentation.hpp"
#include "manager/profiles/profile_manager.hpp"

#include <limits>

namespace brackwood {

namespace {

using profile_document::Profile;

ProfileSummary summary_of(const std::string& id, Profile& profile)
{
    return {.display_name = profile_display_name(profile.name, profile.version_id),
            .id = id,
            .name = profile.name,
            .version_id = profile.version_id,
            .version_type = profile.type,
            .icon = std::move(profile.icon),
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

std::vector<ProfileSummary> ProfileManager::list_profiles()
{
    const auto document = snapshot();
    std::vector<ProfileSummary> summaries;
    for (const auto& [id, record] : profile_document::list_profiles(*document).items()) {
        auto profile = profile_document::convert_profile_data_to_object(record);
        summaries.push_back(summary_of(id, profile));
    }
    return sort_profile_summaries(std::move(summaries), sorting_of(*document),
                                  profile_document::get_current_profile_id(*document));
}

bool ProfileManager::contains(const std::string& profile_id, bool show_error)
{
    const bool exists = profile_document::is_profile_exists(*snapshot(), profile_id);
    if (!exists && show_error)
        this->show_error(fmt::format("Profile ID {} does not exist.", profile_id));
    return exists;
}

std::optional<ProfileDetail> ProfileManager::get_profile(const std::string& profile_id)
{
    if (!contains(profile_id, true))
        return std::nullopt;
    auto profile = profile_document::convert_profile_data_to_object(*snapshot(), profile_id);
    ProfileDetail detail{summary_of(profile_id, profile)};
    if (!profile.game_dir.empty())
        detail.game_dir = profile.game_dir;
    detail.java_args = profile.java_args;
    detail.resolution = window_size_of(profile.resolution);
    detail.created = std::get<DateTime>(profile.created);
    return detail;
}

std::optional<LaunchProfile> ProfileManager::get_launch_profile(const std::string& profile_id)
{
    const auto detail = get_profile(profile_id);
    if (!detail)
        return std::nullopt;
    return LaunchProfile{.display_name = profile_display_name(detail->name, detail->version_id),
                         .name = detail->name,
                         .profile_id = detail->id,
                         .version_id = detail->version_id,
                         .version_type = detail->version_type,
                         .game_dir = detail->game_dir.value_or(app_.game_dir()),
                         .java_args = detail->java_args,
                         .resolution = detail->resolution};
}

std::optional<std::string> ProfileManager::get_current_profile_id()
{
    if (is_main_thread() && !load_if_needed())
        return std::nullopt;
    return profile_document::get_current_profile_id(*snapshot());
}

} // namespace brackwood
