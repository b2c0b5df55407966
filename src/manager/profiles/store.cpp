// The profile manager's store: where the document lives, and how it gets to and from the disk.

#include "core_lib/common/files.hpp"
#include "core_lib/game/profile_file.hpp"
#include "manager/app.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/settings/settings_manager.hpp"
#include "manager/widget/widget_manager.hpp"

namespace brackwood {

namespace {

constexpr std::chrono::seconds ANSWER_TIMEOUT{60};

/// Words the exception being handled: one of the `Expected` by its user message, any other as a surprise.
template <typename... Expected>
std::string failure_text(std::string_view what)
{
    const auto error = std::current_exception();
    if ((is_error<Expected>(error) || ...))
        return fmt::format("{}: {}", what, user_message_of(error));
    return fmt::format("{}. An unexpected error occurred: {}", what, message_of(error));
}

} // namespace

ProfileManager::ProfileManager(App& app) : app_(app)
{
    connect(this, &ProfileManager::profile_load, this, [this] { load(); });
    ProfileManager::load();
}

fs::path ProfileManager::default_profile_path() const
{
    const bool shared = app_.settings_manager().get<GeneralSettings>().shares_official_launcher();
    return (shared ? app_.game_dir() : app_.work_dir()) / DEFAULT_PROFILE_RELATIVE_PATH;
}

fs::path ProfileManager::path() const
{
    return path_ ? *path_ : default_profile_path();
}

bool ProfileManager::is_loaded() const
{
    return profile_document::is_profiles_valid(*snapshot());
}

bool ProfileManager::create_profiles(const OptionalPath& path)
{
    const auto target = path ? *path : default_profile_path();
    try {
        profile_document::create_or_save_profile_file(profile_document::get_profile_sample(), target,
                                                      {.create_backup = false});
        return true;
    } catch (const std::exception&) {
        show_error(failure_text<ProfileSaveException>("Unable to create profile file"));
        return false;
    }
}

ProfileManager::LoadResult ProfileManager::load(const OptionalPath& path, bool return_value)
{
    const auto target = path ? *path : default_profile_path();
    try {
        if (!settle_unsaved_changes() || (!path_exists(target) && !create_profiles(target)))
            return {};
        // Taken before the read, so that a write in between counts as a change.
        const auto stamp = FileStamp::of(target);
        auto document = profile_document::read_profile_file(target);
        if (!profile_document::is_profiles_valid(document)) {
            show_error("Invalid profile file. Try restarting the profile in settings page.");
            return {};
        }
        profiles_ = std::make_shared<const Json>(std::move(document));
        path_ = target;
        stamp_ = stamp;
        is_modified_ = false;
    } catch (const std::exception&) {
        show_error(failure_text<ProfileException, ProfileLoadException>("Unable to load profile file"));
        return {};
    }
    Q_EMIT profiles_changed();
    return {true, return_value ? std::make_optional(profiles()) : std::nullopt};
}

bool ProfileManager::save(const OptionalPath& path, bool create_backup)
{
    const auto target = path ? *path : this->path();
    if (!is_loaded()) {
        show_error("Current profile store in memory is not a valid profile.");
        return false;
    }
    try {
        profile_document::create_or_save_profile_file(*snapshot(), target, {.create_backup = create_backup});
    } catch (const std::exception&) {
        show_error(failure_text<ProfileException, ProfileSaveException>("Unable to save profile file"));
        return false;
    }
    path_ = target;
    stamp_ = FileStamp::of(target);
    is_modified_ = false;
    return true;
}

ProfileManager::LoadResult ProfileManager::reload()
{
    return load(path());
}

std::optional<ProfileManager::FileStamp> ProfileManager::FileStamp::of(const fs::path& path)
{
    std::error_code error;
    const FileStamp stamp{fs::last_write_time(path, error), fs::file_size(path, error)};
    return error ? std::nullopt : std::make_optional(stamp);
}

void ProfileManager::show_error(std::string_view message) const
{
    Q_EMIT app_.widget_manager().signal.show_error_message(to_qt(message));
}

bool ProfileManager::settle_unsaved_changes()
{
    if (!is_modified_)
        return true;
    const auto wants_to_save = app_.widget_manager().ask(
        std::make_shared<AskForRequest>("ProfileManager", "Would you like to save the existing profile before reload? "
                                                          "(If not existing data will be overwritten)"),
        ANSWER_TIMEOUT);
    if (!wants_to_save) {
        show_error("Timed out while waiting for confirmation. Please try again.");
        return false;
    }
    if (*wants_to_save && !save()) {
        show_error("Unable to load profile due to saving error.");
        return false;
    }
    return true;
}

bool ProfileManager::load_if_needed()
{
    return is_loaded() || load().success;
}

/// Another launcher may share the file, and an edit must not erase what that one has saved. A file that was deleted
/// has nothing to lose, and is written anew from memory.
bool ProfileManager::catch_up_with_file()
{
    const auto on_disk = path_ ? FileStamp::of(*path_) : std::nullopt;
    return !on_disk || on_disk == stamp_ || reload().success;
}

bool ProfileManager::commit_profiles(Json updated_profiles)
{
    const auto previous = profiles_.exchange(std::make_shared<const Json>(std::move(updated_profiles)));
    const bool was_modified = std::exchange(is_modified_, true);
    const auto roll_back = [&] {
        profiles_ = previous;
        is_modified_ = was_modified;
    };
    try {
        if (save())
            return true;
    } catch (...) { // From a plugin's patch of `save`.
        roll_back();
        throw;
    }
    roll_back();
    return false;
}

} // namespace brackwood
