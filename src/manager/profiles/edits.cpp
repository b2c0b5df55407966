// The profile manager's edits. Each catches up with the file, changes a copy of the document, commits the copy and
// only then announces the change.

#include "core_lib/common/files.hpp"
#include "core_lib/game/profile.hpp"
#include "manager/app.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/widget/widget_manager.hpp"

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

void apply_changes(Json& record, const UpdateProfileRequest& changes)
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
}

/// Words the exception being handled: a `ProfileException` by its user message, any other by its own text.
std::string failure_text(std::string_view expected_prefix, std::string_view unknown_prefix)
{
    const auto error = std::current_exception();
    if (is_error<ProfileException>(error))
        return fmt::format("{}{}", expected_prefix, user_message_of(error));
    return fmt::format("{}{}", unknown_prefix, message_of(error));
}

} // namespace

ValidationResult ProfileManager::validate(const CreateProfileRequest& request)
{
    return validate_update({.name = request.name,
                            .version_id = request.version_id,
                            .version_type = request.version_type,
                            .game_dir = request.game_dir,
                            .java_args = request.java_args,
                            .icon = request.icon,
                            .resolution = request.resolution});
}

ValidationResult ProfileManager::validate_update(const UpdateProfileRequest& request)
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

std::optional<std::string> ProfileManager::create_profile(const CreateProfileRequest& request)
{
    if (!load_if_needed() || !catch_up_with_file())
        return std::nullopt;
    if (const auto validation = validate(request); !validation.is_valid()) {
        show_error(validation.text());
        return std::nullopt;
    }
    const auto game_dir = request.game_dir.value_or(app_.game_dir()).generic_string();
    std::string id;
    try {
        auto updated = profiles();
        id = profile_document::create_profile(updated, {.version_id = request.version_id,
                                                        .version_type = request.version_type,
                                                        .java_args = request.java_args,
                                                        .game_dir = game_dir,
                                                        .icon = request.icon,
                                                        .name = request.name,
                                                        .resolution = stored_resolution(request.resolution)});
        if (!profile_document::is_profiles_valid(updated))
            throw ProfileException("Created profile data is invalid.");
        if (!commit_profiles(std::move(updated)))
            return std::nullopt;
    } catch (const std::exception&) {
        show_error(failure_text("Unable to create profile: ", "Invalid profile request: "));
        return std::nullopt;
    }
    Q_EMIT profile_created(to_qt(id));
    Q_EMIT profiles_changed();
    return id;
}

bool ProfileManager::update_profile(std::string profile_id, const UpdateProfileRequest& changes)
{
    if (!catch_up_with_file() || !contains(profile_id, true))
        return false;
    try {
        auto updated = profiles();
        const auto& stored = profile_document::get_profile(updated, profile_id);
        auto record = stored;
        apply_changes(record, changes);
        if (same_json(record, stored))
            return true;
        profile_document::update_profile(updated, profile_id, record);
        if (!commit_profiles(std::move(updated)))
            return false;
    } catch (const std::exception& error) {
        show_error(fmt::format("Unable to update profile: {}", error.what()));
        return false;
    }
    Q_EMIT profile_updated(to_qt(profile_id));
    Q_EMIT profiles_changed();
    return true;
}

bool ProfileManager::remove_profile(std::string profile_id)
{
    if (!catch_up_with_file() || !contains(profile_id, true))
        return false;
    const bool was_current = profile_document::get_current_profile_id(*snapshot()) == profile_id;
    try {
        auto updated = profiles();
        profile_document::remove_profile(updated, profile_id);
        if (was_current)
            profile_document::set_current_profile_id(updated, std::nullopt);
        if (!commit_profiles(std::move(updated)))
            return false;
    } catch (const std::exception&) {
        show_error(failure_text("Unable to remove profile: ", "Unable to remove profile. An unknown error occurred: "));
        return false;
    }
    Q_EMIT profile_removed(to_qt(profile_id));
    if (was_current)
        Q_EMIT current_profile_changed(std::nullopt);
    Q_EMIT profiles_changed();
    return true;
}

std::optional<std::string> ProfileManager::duplicate_profile(std::string profile_id,
                                                             const std::optional<std::string>& new_name)
{
    if (!catch_up_with_file() || !contains(profile_id, true))
        return std::nullopt;
    std::string new_id;
    try {
        auto updated = profiles();
        new_id = profile_document::duplicate_profile(updated, profile_id, new_name);
        if (!commit_profiles(std::move(updated)))
            return std::nullopt;
    } catch (const std::exception&) {
        show_error(
            failure_text("Unable to duplicate profile: ", "Unable to duplicate profile. An unknown error occurred: "));
        return std::nullopt;
    }
    Q_EMIT profile_created(to_qt(new_id));
    Q_EMIT profiles_changed();
    return new_id;
}

bool ProfileManager::set_current_profile(std::optional<std::string> profile_id)
{
    if (!load_if_needed() || !catch_up_with_file() || (profile_id && !contains(*profile_id, true)))
        return false;
    const auto existing_id = profile_document::get_current_profile_id(*snapshot());
    if (existing_id == profile_id)
        return true;
    if (existing_id)
        App::logger.debug("Replacing current profile ID {} to {}", *existing_id, profile_id.value_or("None"));
    try {
        auto updated = profiles();
        profile_document::set_current_profile_id(updated, profile_id);
        if (!commit_profiles(std::move(updated)))
            return false;
    } catch (const std::exception&) {
        show_error(failure_text("Unable to set current profile ID: ",
                                "Unable to set current profile ID. An unknown error occurred "));
        return false;
    }
    Q_EMIT current_profile_changed(profile_id ? std::make_optional(to_qt(*profile_id)) : std::nullopt);
    Q_EMIT profiles_changed();
    return true;
}

bool ProfileManager::update_profile_icon(std::string profile_id, const fs::path& filepath,
                                         const FormatChecker& format_checker)
{
    if (!load_if_needed() || !catch_up_with_file() || !contains(profile_id, true))
        return false;
    try {
        if (!update_profile(profile_id, {.icon = encode_icon(filepath, format_checker)}))
            return false;
    } catch (const std::exception& error) {
        show_error(to_std(app_.tr_text(error.what())));
        return false;
    }
    Q_EMIT profiles_changed();
    return true;
}

std::string ProfileManager::encode_icon(const fs::path& filepath, const FormatChecker& format_checker) const
{
    if (!is_file(filepath))
        throw ValueError(tr_key("Image file does not exist or is not a file"));
    const auto image = format_checker ? format_checker(filepath) : ImageSupport{};
    if (!image.supported || !image.format)
        throw ValueError(tr_key("Image format is not supported."));
    auto icon = prepare_profile_icon(filepath);
    if (icon.resized)
        Q_EMIT app_.widget_manager().signal.show_info_message(
            app_.tr_text("This image exceeds 128 x 128 pixels and will be resized to 128 x 128."));
    return std::move(icon.data_url);
}

bool ProfileManager::update_last_used_time(std::string profile_id, std::optional<DateTime> time)
{
    const auto used = time.value_or(DateTime::utc());
    if (!load_if_needed() || !catch_up_with_file() || !contains(profile_id, true))
        return false;
    try {
        auto updated = profiles();
        profile_document::set_last_used_time(updated, profile_id, used);
        if (!commit_profiles(std::move(updated)))
            return false;
    } catch (const std::exception&) {
        show_error(
            failure_text("Unable to set last used time for profile ID: ",
                         fmt::format("Unable to set last used time for profile with ID {}. An unknown error occurred ",
                                     profile_id)));
        return false;
    }
    Q_EMIT profiles_changed();
    return true;
}

} // namespace brackwood
