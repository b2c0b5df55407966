#pragma once

#include "core_lib/common/date_time.hpp"
#include "core_lib/game/profile_file.hpp"

#include <variant>

// The profiles inside a document. Nothing here touches a file, and an operation that fails changes nothing.

namespace brackwood::profile_document {

inline constexpr int DEFAULT_MAX_GENERATE_RETRY = 10;

/// A time text is stored as it is.
using StoredTime = std::variant<DateTime, std::string>;

/// One profile as a record.
struct Profile {
    std::string version_id;
    StoredTime created;
    std::optional<StoredTime> last_used;
    std::string name;
    std::string icon;
    std::string game_dir;
    std::string java_args;
    Json resolution; ///< An object with "width" and "height"; null or empty for none.
    std::string type = "custom";
};

struct NewProfile {
    std::string version_id;
    std::string version_type;
    std::string java_args;
    std::string game_dir;
    std::string icon;
    std::string name;
    Json resolution; ///< As in `Profile`.
};

/// The document's own object of profiles by id, or an empty one when it has none.
const Json& list_profiles(const Json& profiles);

/// The document's own record. Throws `ProfileKeyNotFoundException`.
const Json& get_profile(const Json& profiles, std::string_view profile_id);

/// Neither checks that such a profile exists.
std::optional<std::string> get_current_profile_id(const Json& profiles);
void set_current_profile_id(Json& profiles, const std::optional<std::string>& profile_id);

// These three put the new profile last, and answer its id.
std::string add_profile(Json& profiles, Json profile, int max_generate_retry = DEFAULT_MAX_GENERATE_RETRY);
std::string create_profile(Json& profiles, const NewProfile& profile,
                           int max_generate_retry = DEFAULT_MAX_GENERATE_RETRY);
std::string duplicate_profile(Json& profiles, std::string_view profile_id,
                              const std::optional<std::string>& new_name = std::nullopt,
                              int max_generate_retry = DEFAULT_MAX_GENERATE_RETRY);

/// The current profile id stays, even when it names this profile.
void remove_profile(Json& profiles, const std::string& profile_id);

/// Replaces the whole record with `profile_data`, which `fix_wrong` may repair first.
void update_profile(Json& profiles, const std::string& profile_id, Json& profile_data, bool fix_wrong = false);

void set_last_used_time(Json& profiles, const std::string& profile_id, const DateTime& time);
void set_last_used_time_to_current(Json& profiles, const std::string& profile_id);

/// Both times are a `DateTime`. A value of the wrong type reads as absent, and an absent creation time as now.
Profile convert_profile_data_to_object(const Json& profiles, std::string_view profile_id);
Profile convert_profile_data_to_object(const Json& profile_data);

Json create_profile_data_from_object(const Profile& profile);

} // namespace brackwood::profile_document
