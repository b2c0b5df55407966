#include "manager/profiles/requests.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/game/profile.hpp"

namespace brackwood {

namespace {

bool is_blank(const std::optional<std::string>& text)
{
    return to_qt(text.value_or("")).trimmed().isEmpty();
}

Json stored_resolution(const std::optional<WindowSize>& size)
{
    return size ? Json{{"width", size->width}, {"height", size->height}} : Json();
}

} // namespace

ValidationResult validate_request(const CreateProfileRequest& request)
{
    return validate_request(UpdateProfileRequest{.name = request.name,
                                                 .version_id = request.version_id,
                                                 .version_type = request.version_type,
                                                 .game_dir = request.game_dir,
                                                 .java_args = request.java_args,
                                                 .icon = request.icon,
                                                 .resolution = request.resolution});
}

ValidationResult validate_request(const UpdateProfileRequest& request)
{
    ValidationResult result;
    const auto refuse_if = [&](bool fails, const char* field, const char* message) {
        if (fails)
            result.errors.emplace_back(field, message);
    };
    const auto& size = request.resolution.value;
    refuse_if(is_blank(request.name), "name", "Profile name cannot be empty.");
    refuse_if(is_blank(request.version_id), "version_id", "Version ID cannot be empty.");
    refuse_if(is_blank(request.version_type), "version_type", "Version type cannot be empty.");
    refuse_if(!request.java_args.value, "java_args", "Java arguments must be a string.");
    refuse_if(!request.icon, "icon", "Icon must be a string.");
    refuse_if(size && (size->width <= 0 || size->height <= 0), "resolution",
              "Resolution width and height must be positive integers.");
    return result;
}

std::string add_requested_profile(Json& profiles, const CreateProfileRequest& request, const fs::path& default_game_dir)
{
    const auto game_dir = request.game_dir.value_or(default_game_dir);
    auto id = profile_document::create_profile(profiles, {.version_id = request.version_id,
                                                          .version_type = request.version_type,
                                                          .java_args = request.java_args,
                                                          .game_dir = game_dir.generic_string(),
                                                          .icon = request.icon,
                                                          .name = request.name,
                                                          .resolution = stored_resolution(request.resolution)});
    if (!profile_document::is_profile_valid(profile_document::get_profile(profiles, id)))
        throw ProfileException("Created profile data is invalid.");
    return id;
}

Json with_changes(Json record, const UpdateProfileRequest& changes)
{
    const auto store = [&](const char* key, const std::optional<std::string>& text) {
        if (text)
            record[key] = *text;
    };
    store("name", changes.name);
    store("lastVersionId", changes.version_id);
    store("type", changes.version_type);
    if (changes.game_dir.given)
        store("gameDir", changes.game_dir.value.value_or("").generic_string());
    if (changes.java_args.given)
        store("javaArgs", changes.java_args.value.value_or(""));
    store("icon", changes.icon);
    if (changes.resolution.value)
        record["resolution"] = stored_resolution(changes.resolution.value);
    else if (changes.resolution.given)
        record.erase("resolution");
    return record;
}

} // namespace brackwood
