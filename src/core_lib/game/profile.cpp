/*
 * Reads and edits a launcher profiles document held in memory as JSON, with the records under
 * "profiles" by id. New records, whether created or duplicated, go through `add_profile`, which
 * picks an unused id. Changes to a record look it up first, so that an unknown id throws and does
 * not create an entry. The last two conversions translate between a record and a `Profile`; saving
 * the document is left to the caller.
 */
#include "core_lib/game/profile.hpp"

namespace brackwood::profile_document {

namespace {

std::string not_found_message(std::string_view profile_id)
{
    return fmt::format("Specified profile id {} not found.", profile_id);
}

void require_any_profile(const Json& profiles)
{
    if (list_profiles(profiles).empty())
        throw ProfileException("No profiles exists");
}

// The existence test has to come first, as `operator[]` would insert a null record for an unknown
// id. The reference points into the document, so it must not be kept across other edits.
Json& record_to_edit(Json& profiles, const std::string& profile_id)
{
    if (!is_profile_exists(profiles, profile_id))
        throw ProfileException(not_found_message(profile_id));
    return profiles["profiles"][profile_id];
}

// Random ids are tried until one is free. With a limit of 0 or less none is tried and it throws at
// once.
std::string fresh_id(const Json& records, int max_generate_retry)
{
    for (int attempt = 0; attempt < max_generate_retry; ++attempt) {
        if (auto id = random_id(); !records.contains(id))
            return id;
    }
    throw ProfileException("Unable to generate a unique profile ID.");
}

/// An empty resolution fails validation, so storing one would make the whole file unloadable.
void add_resolution(Json& record, const Json& resolution)
{
    if (resolution.is_object() && !resolution.empty())
        record["resolution"] = resolution;
}

// A missing time is parsed as empty text, so it takes the same path as an unreadable one.
std::optional<DateTime> time_at(const Json& record, std::string_view key)
{
    return DateTime::parse(text_at(record, key).value_or(""));
}

// A time stored as text is returned unchanged, without being parsed.
std::string time_text(const StoredTime& time)
{
    const auto* date_time = std::get_if<DateTime>(&time);
    return date_time ? date_time->text() : std::get<std::string>(time);
}

} // namespace

const Json& list_profiles(const Json& profiles)
{
    return object_at(profiles, "profiles");
}

const Json& get_profile(const Json& profiles, std::string_view profile_id)
{
    if (const auto* record = find_member(list_profiles(profiles), profile_id))
        return *record;
    throw ProfileKeyNotFoundException(not_found_message(profile_id));
}

std::optional<std::string> get_current_profile_id(const Json& profiles)
{
    return text_at(profiles, "lastPlayedProfileID");
}

// The id is not compared with the records. No id is stored as null, so the key stays in the
// document.
void set_current_profile_id(Json& profiles, const std::optional<std::string>& profile_id)
{
    // On a null document `operator[]` would quietly create an object, so that case is refused
    // here.
    if (!profiles.is_object())
        throw TypeError("A profiles document must be an object.");
    profiles["lastPlayedProfileID"] = profile_id ? Json(*profile_id) : Json();
}

// Stores the record without validating it and returns the new id. A document without a "profiles"
// object is refused, not repaired.
std::string add_profile(Json& profiles, Json profile, int max_generate_retry)
{
    auto* records = find_member(profiles, "profiles");
    if (!records || !records->is_object())
        throw LookupError("The document has no \"profiles\" object.");
    auto id = fresh_id(*records, max_generate_retry);
    (*records)[id] = std::move(profile);
    return id;
}

std::string create_profile(Json& profiles, const NewProfile& profile, int max_generate_retry)
{
    // "lastUsed" starts as empty text, which stands for a profile that was not played yet.
    Json record{{"name", profile.name},
                {"created", DateTime::utc().text()},
                {"gameDir", profile.game_dir},
                {"lastVersionId", profile.version_id},
                {"lastUsed", ""},
                {"type", profile.version_type},
                {"javaArgs", profile.java_args},
                {"icon", profile.icon}};
    add_resolution(record, profile.resolution);
    return add_profile(profiles, std::move(record), max_generate_retry);
}

std::string duplicate_profile(Json& profiles, std::string_view profile_id, const std::optional<std::string>& new_name,
                              int max_generate_retry)
{
    require_any_profile(profiles);
    // Must be a copy and not a reference, since the name is changed next and the original has to
    // stay as it is. The other fields, including "created" and "lastUsed", carry over.
    auto copy = get_profile(profiles, profile_id);
    if (!copy.is_object())
        throw TypeError("A profile must be an object.");
    // "Survival" becomes "Survival Copy". A given name is used even when it is empty.
    copy["name"] = new_name.value_or(text_at(copy, "name").value_or("") + " Copy");
    return add_profile(profiles, std::move(copy), max_generate_retry);
}

void remove_profile(Json& profiles, const std::string& profile_id)
{
    // Also makes sure that "profiles" is there before `operator[]` is used on it.
    // "lastPlayedProfileID" is left as it was, even if it names the removed profile.
    require_any_profile(profiles);
    if (profiles["profiles"].erase(profile_id) == 0)
        throw ProfileKeyNotFoundException(not_found_message(profile_id));
}

// Replaces the whole record and merges nothing, so fields missing from `profile_data` are gone
// afterwards. The id is looked up before validation, so an unknown one throws before
// `profile_data` is handed on.
void update_profile(Json& profiles, const std::string& profile_id, Json& profile_data, bool fix_wrong)
{
    auto& record = record_to_edit(profiles, profile_id);
    if (!is_profile_valid(profile_data, fix_wrong))
        throw ProfileException("Provided profile data is not valid.");
    // Copied only after validation, so corrections made to `profile_data` under `fix_wrong` are
    // stored too.
    record = profile_data;
}

void set_last_used_time(Json& profiles, const std::string& profile_id, const DateTime& time)
{
    auto& record = record_to_edit(profiles, profile_id);
    if (!record.is_object())
        throw TypeError("A profile must be an object.");
    record["lastUsed"] = time.text();
}

void set_last_used_time_to_current(Json& profiles, const std::string& profile_id)
{
    set_last_used_time(profiles, profile_id, DateTime::utc());
}

Profile convert_profile_data_to_object(const Json& profiles, std::string_view profile_id)
{
    return convert_profile_data_to_object(get_profile(profiles, profile_id));
}

// Fields that are missing become empty text, except the type, which becomes "custom". A creation
// time that cannot be read becomes the current time, so converting such a record twice gives two
// different times.
Profile convert_profile_data_to_object(const Json& profile_data)
{
    const auto text = [&](std::string_view key) { return text_at(profile_data, key).value_or(""); };
    const auto created = time_at(profile_data, "created");
    // Looked up separately to keep a null resolution as null, apart from one that is absent.
    const auto* resolution = find_member(profile_data, "resolution");
    // With this machine's offset, as the times stored by the launcher and by the game's own have a zone: times with
    // and without one cannot be compared, so a plugin could not sort profiles by when they were made.
    return {.version_id = text("lastVersionId"),
            .created = created ? *created : DateTime::local(),
            .last_used = time_at(profile_data, "lastUsed"),
            .name = text("name"),
            .icon = text("icon"),
            .game_dir = text("gameDir"),
            .java_args = text("javaArgs"),
            .resolution = resolution && resolution->is_null() ? Json() : object_at(profile_data, "resolution"),
            .type = text_at(profile_data, "type").value_or("custom")};
}

// Builds a new record from the fields of `Profile` alone, so other keys of a stored record do not
// survive a round trip.
Json create_profile_data_from_object(const Profile& profile)
{
    Json record{{"name", profile.name},        {"created", time_text(profile.created)},
                {"gameDir", profile.game_dir}, {"lastVersionId", profile.version_id},
                {"type", profile.type},        {"javaArgs", profile.java_args},
                {"icon", profile.icon}};
    // Without a last use the key is left out, where `create_profile` writes empty text; `time_at`
    // treats both alike when reading.
    if (const auto last_used = time_text(profile.last_used.value_or("")); !last_used.empty())
        record["lastUsed"] = last_used;
    add_resolution(record, profile.resolution);
    return record;
}

} // namespace brackwood::profile_document
