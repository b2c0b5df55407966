#include "core_lib/game/profile_file.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/oversized_document.hpp"
#include "core_lib/log/logger.hpp"

namespace brackwood::profile_document {

namespace {

/// Before the random part, so that the next start knows what a killed save left behind.
constexpr const char* STAGING_SUFFIX = ".tmp";

bool has_name_and_version(const Json& profile)
{
    return member(profile, "name").is_string() && filled_text_at(profile, "lastVersionId");
}

bool has_valid_resolution(const Json& profile)
{
    const auto& resolution = member(profile, "resolution");
    return resolution.is_null() || (integer_at(resolution, "width") > 0 && integer_at(resolution, "height") > 0);
}

bool has_both_sections(const Json& profiles)
{
    return member(profiles, "profiles").is_object() && member(profiles, "settings").is_object();
}

void write_document(const Json& profiles, StagedFile& staged)
{
    try {
        const auto text = dump_stored_json(profiles);
        auto file = staged.create();
        file.write(text);
        file.sync();
        file.close();
    } catch (const std::exception& error) {
        std::throw_with_nested(ProfileSaveException(fmt::format("Unable to create profile file: {}", error.what())));
    }
}

} // namespace

Json get_profile_sample()
{
    return {{"lastPlayedProfileID", nullptr},
            {"profiles", Json::object()},
            {"settings", {{"profileSorting", "ByLastPlayed"}, {"showGameLog", true}}},
            {"version", 6}};
}

Json read_profile_file(const fs::path& profile_filepath)
{
    if (!path_exists(profile_filepath))
        throw ProfileException(fmt::format("Profile file does not exist: {}", profile_filepath));
    try {
        const auto text = [&] {
            try {
                return read_file(profile_filepath);
            } catch (const FileError& error) {
                // A file that is too large to be read is not for that corrupted, and the player can make it smaller.
                if (error.code() != std::errc::file_too_large)
                    throw;
                throw OversizedDocumentError(OversizedDocumentError::Bound::Bytes, MAX_BYTES_IN_MEMORY, error.what());
            }
        }();
        // The official launcher writes none, and one would be taken for a part of the document.
        if (text.starts_with(BYTE_ORDER_MARK))
            throw JsonError("Unexpected byte-order mark");
        return parse_json(text);
    } catch (const std::exception& error) {
        std::throw_with_nested(ProfileLoadException(fmt::format("Unable to read profile file: {}", error.what())));
    }
}

void create_or_save_profile_file(const Json& profiles, const fs::path& profile_filepath, const SaveOptions& options)
{
    fs::create_directories(fs::absolute(profile_filepath).parent_path());
    const bool exists = path_exists(profile_filepath);
    if (exists && !options.overwrite)
        throw ProfileSaveException(fmt::format("Profile file already exists: {}", profile_filepath));

    // Staged under a name of its own, as another program may save the same file at the same time. A link stays one.
    std::optional<StagedFile> staged;
    try {
        staged.emplace(linked_file(profile_filepath), staging_suffix(STAGING_SUFFIX));
    } catch (const std::system_error& error) {
        std::throw_with_nested(ProfileSaveException(fmt::format("Unable to save profile file: {}", error.what())));
    }
    write_document(profiles, *staged);
    try {
        // The backup is a copy, so that there is no moment without a profiles file.
        if (exists && options.create_backup) {
            const auto backup = options.profile_file_bak_filepath.value_or(with_suffix(profile_filepath, ".bak"));
            const auto skipped = back_up_file(profile_filepath, backup, {.temp_suffix = STAGING_SUFFIX});
            if (skipped && options.backup_skipped)
                options.backup_skipped(*skipped);
        }
        if (options.before_replace)
            options.before_replace(staged->path());
        staged->commit();
    } catch (const ProfileFileChanged&) {
        throw;
    } catch (const std::system_error& error) {
        std::throw_with_nested(ProfileSaveException(fmt::format("Unable to save profile file: {}", error.what())));
    } catch (const std::exception& error) {
        throw ProfileSaveException(fmt::format("Unable to replace path from old to new profile: {}", error.what()));
    }
}

bool is_profile_valid(const Json& profile_data)
{
    return has_name_and_version(profile_data) && has_valid_resolution(profile_data);
}

bool is_profiles_valid(const Json& profiles)
{
    const auto& records = object_at(profiles, "profiles");
    return has_both_sections(profiles) &&
           std::all_of(records.begin(), records.end(), [](const Json& record) { return is_profile_valid(record); });
}

bool is_profile_valid(Json& profile_data, bool fix_wrong)
{
    const auto& resolution = member(profile_data, "resolution");
    if (fix_wrong && has_name_and_version(profile_data) && !resolution.is_null() && !resolution.is_object())
        profile_data.erase("resolution");
    return is_profile_valid(profile_data);
}

bool is_profiles_valid(Json& profiles, bool fix_wrong, bool ignore_invalid_profile)
{
    if (!has_both_sections(profiles))
        return false;
    auto& records = profiles["profiles"];
    std::vector<std::string> invalid_ids;
    for (auto& [id, record] : records.items()) {
        if (!is_profile_valid(record, fix_wrong))
            invalid_ids.push_back(id);
    }
    if (!ignore_invalid_profile)
        return invalid_ids.empty();
    for (const auto& id : invalid_ids)
        records.erase(id);
    return true;
}

bool is_profile_exists(const Json& profiles, std::string_view profile_id)
{
    const auto& records = member(profiles, "profiles");
    if (!profiles.is_object())
        core_logger.warning("Profile type is not valid: {}", profiles.type_name());
    else if (!records.is_object())
        core_logger.warning("Profile map type is not valid: {}", records.type_name());
    return find_member(records, profile_id) != nullptr;
}

} // namespace brackwood::profile_document
