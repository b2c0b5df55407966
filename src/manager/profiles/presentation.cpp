/*
 * Turns stored profile data into what a list shows: a label, an order and an icon. An icon takes
 * two steps: a request that says which bytes or file to decode, then a QIcon made from the
 * decoder's result. One call runs both in turn, and the steps are also open to a caller that
 * decodes in its own way. A value that yields no picture ends as the default image.
 */
#include "manager/profiles/presentation.hpp"

#include "core_lib/common/case_folding.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/game/version_list.hpp"
#include "core_lib/qt/picture.hpp"

#include <QPixmap>

namespace brackwood {

namespace {

/// A stable sort that works each key out once.
template <typename KeyOf, typename Order>
void sort_by_key(std::vector<ProfileSummary>& profiles, KeyOf key_of, Order order)
{
    using Keyed = std::pair<std::invoke_result_t<KeyOf, const ProfileSummary&>, ProfileSummary>;
    std::vector<Keyed> keyed;
    keyed.reserve(profiles.size());
    // The key is read before the pair's constructor moves the profile out, so it comes from an
    // intact record.
    for (auto& profile : profiles)
        keyed.push_back({key_of(profile), std::move(profile)});
    std::ranges::stable_sort(keyed, order, &Keyed::first);
    std::ranges::transform(keyed, profiles.begin(), [](Keyed& entry) { return std::move(entry.second); });
}

} // namespace

std::string profile_display_name(std::string_view name, std::string_view version_id)
{
    if (const auto trimmed = to_qt(name).trimmed(); !trimmed.isEmpty())
        return to_std(trimmed);
    const auto alias = LATEST_VERSION_ALIASES.find(version_id);
    return alias == LATEST_VERSION_ALIASES.end() ? "Unnamed Profile" : alias->second;
}

std::vector<ProfileSummary> sort_profile_summaries(std::vector<ProfileSummary> profiles, std::string_view sorting,
                                                   const std::optional<std::string>& current_profile_id)
{
    const auto name_key = [](const ProfileSummary& profile) {
        // The version and then the id break ties, so two profiles whose names differ in case alone
        // still get a fixed order.
        return std::tuple(fold_case(profile.display_name), fold_case(profile.version_id), profile.id);
    };
    const auto recency_key = [&](const ProfileSummary& profile) {
        // Under std::greater, true comes before false and an absent time after any known one: the
        // current profile leads and those never used end the list.
        return std::pair(profile.id == current_profile_id,
                         profile.last_used ? profile.last_used->instant() : std::nullopt);
    };
    if (sorting == "ByName")
        sort_by_key(profiles, name_key, std::less());
    else if (sorting == "ByLastPlayed")
        sort_by_key(profiles, recency_key, std::greater());
    return profiles;
}

std::optional<PictureRequest> profile_icon_request(const std::string& value)
{
    const PictureOptions options{.fit = {PROFILE_ICON_SIDE, PROFILE_ICON_SIDE}};
    if (auto bytes = picture_bytes_of(value); bytes && !bytes->empty())
        return PictureRequest{.source = *std::move(bytes), .options = options};
    // A "data:" value that gave no bytes is not tried as a file name.
    if (!value.starts_with("data:") && !value.empty() && is_file(value))
        return PictureRequest{.source = fs::path(value), .options = options};
    return std::nullopt;
}

QIcon profile_icon_of(const PictureResult& decoded, const fs::path& icon_dir)
{
    // Through a pixmap, since an icon made from a file's name is not null even when the file holds no image.
    return decoded.image.isNull() ? QIcon(QPixmap(to_qt(icon_dir / "profile_default_small.png")))
                                  : QIcon(QPixmap::fromImage(decoded.image));
}

QIcon profile_icon(const std::string& value, const fs::path& icon_dir)
{
    const auto request = profile_icon_request(value);
    return profile_icon_of(request ? read_one_picture(*request) : PictureResult{}, icon_dir);
}

} // namespace brackwood
