#pragma once

#include "core_lib/qt/picture.hpp"
#include "manager/profiles/records.hpp"

#include <QIcon>

namespace brackwood {

/// The name without the white space around it; for a blank one, that of a "latest" alias or "Unnamed Profile".
std::string profile_display_name(std::string_view name, std::string_view version_id);

/// "ByName", or "ByLastPlayed" with the current profile first. Any other `sorting` keeps the order.
std::vector<ProfileSummary> sort_profile_summaries(std::vector<ProfileSummary> profiles, std::string_view sorting,
                                                   const std::optional<std::string>& current_profile_id = {});

/// The image that a stored icon value holds or names, or else the default one from `icon_dir`. Waits for the picture's
/// decoder where the icon needs it.
QIcon profile_icon(const std::string& value, const fs::path& icon_dir);

/// What a stored icon value holds or names, as a picture to decode; absent for the default icon.
std::optional<PictureRequest> profile_icon_request(const std::string& value);
/// The icon of a decoded value, or else the default one.
QIcon profile_icon_of(const PictureResult& decoded, const fs::path& icon_dir);

} // namespace brackwood
