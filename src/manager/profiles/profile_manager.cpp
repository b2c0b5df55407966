/*
 * Keeps the profile document in memory in step with its file and carries out the edits that the
 * player asks for. An edit first reads the file again if another program has changed it, then
 * applies its change to a copy of the document, which the store takes over together with a save.
 * Signals go out after that has succeeded, the specific one before the general one. Failures
 * become an error message and a false or empty result, except for a file that changed during a
 * save, which makes the edit start again on the new contents.
 */
#include "manager/profiles/profile_manager.hpp"

#include "core_lib/common/disk_room.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/oversized_document.hpp"
#include "core_lib/game/profile.hpp"
#include "core_lib/qt/async.hpp"
#include "core_lib/qt/hack.hpp"
#include "manager/app.hpp"
#include "manager/profiles/presentation.hpp"
#include "manager/profiles/queries.hpp"
#include "manager/profiles/readable.hpp"
#include "manager/profiles/requests.hpp"
#include "manager/settings/settings_manager.hpp"
#include "manager/widget/widget_manager.hpp"

#include <QLocale>

namespace brackwood {

namespace {

/// Why a load or a save was refused for the size of the file, since trying again would not help and only the player can
/// make the profiles smaller.
QString oversized_text(const App& app, const OversizedDocumentError& error, bool reading)
{
    // The English locale groups digits, so a limit of 1000000 reads as 1,000,000.
    const auto count = QLocale(QLocale::English).toString(static_cast<qulonglong>(error.limit)).toStdString();
    if (reading && error.bound == OversizedDocumentError::Bound::Bytes)
        return app.tr_text("Unable to load the profiles: the file takes more than {size}, the most that the launcher "
                           "reads.",
                           {{"size", byte_size_text(error.limit)}});
    if (reading)
        return app.tr_text("Unable to load the profiles: the file holds more than {count} values, the most that the "
                           "launcher reads.",
                           {{"count", count}});
    if (error.bound == OversizedDocumentError::Bound::Bytes)
        return app.tr_text("Unable to save the profiles: they would take more than {size}, the most that the launcher "
                           "can read back.",
                           {{"size", byte_size_text(error.limit)}});
    return app.tr_text("Unable to save the profiles: they would hold more than {count} values, the most that the "
                       "launcher can read back.",
                       {{"count", count}});
}

} // namespace

/// How the report of a failure begins.
struct ProfileManager::Wording {
    // Left out where profile errors are to be worded like the rest, as in update_profile.
    std::optional<std::string> expected; ///< Before the user message of a profile error.
    std::string otherwise;               ///< Before the error's own text.

    // For "Unable to save profile file", a profile error reads "Unable to save profile file: ..."
    // and another one "Unable to save profile file. An unexpected error occurred: ...".
    static Wording of_file(const std::string& what) { return {what + ": ", what + ". An unexpected error occurred: "}; }
    static Wording of_edit(const std::string& what) { return {what + ": ", what + ". An unknown error occurred: "}; }

    std::string text_for(const std::exception_ptr& error) const
    {
        // These three types carry a message meant for the player; other errors are shown with
        // their own text.
        const bool is_expected = is_error<ProfileException>(error) || is_error<ProfileLoadException>(error) ||
                                 is_error<ProfileSaveException>(error);
        return expected && is_expected ? *expected + user_message_of(error) : otherwise + message_of(error);
    }
};

ProfileManager::ProfileManager(App& app) : app_(app)
{
    // With this object as the context, Qt runs the load in its thread and drops the connection
    // when it is destroyed.
    connect(this, &ProfileManager::profile_load, this, [this] { guarded([this] { load(); }); });
    // The result is not looked at: a first load that fails still leaves a manager, and
    // load_if_needed tries again at a later edit.
    ProfileManager::load();
    // Nobody listens yet, so the profiles that this load could not read are told of at the next one.
    told_unusable_ = {};
}

fs::path ProfileManager::default_profile_path() const
{
    const bool shared = app_.settings_manager().get<GeneralSettings>().shares_official_launcher();
    return (shared ? app_.game_dir() : app_.work_dir()) / DEFAULT_PROFILE_RELATIVE_PATH;
}

fs::path ProfileManager::path() const
{
    // The file in use wins over the default one, so a save or reload stays with it even after the
    // sharing setting has changed.
    return store_.path().value_or(default_profile_path());
}

bool ProfileManager::is_loaded() const
{
    return is_usable_document(*store_.document());
}

bool ProfileManager::create_profiles(const OptionalPath& path)
{
    // Writes the sample to the file alone. The document in memory stays as it is until a load
    // reads that file.
    const auto target = path.value_or(default_profile_path());
    return reporting(Wording::of_file("Unable to create profile file"), [&] {
        profile_document::create_or_save_profile_file(profile_document::get_profile_sample(), target,
                                                      {.create_backup = false});
        return true;
    });
}

ProfileManager::LoadResult ProfileManager::load(const OptionalPath& path, bool return_value)
{
    // A read in the middle of the other launcher's save of the shared file finds it cut short. This gives the save time
    // to end before the file counts as broken.
    constexpr std::chrono::milliseconds SHARED_FILE_PAUSE{250};
    // Without a path this is the default file, not the one in use, so a load picks up a changed
    // sharing setting. To stay with the current file, use reload.
    const auto target = path.value_or(default_profile_path());
    const bool shared = app_.settings_manager().get<GeneralSettings>().shares_official_launcher();
    const auto read = [&] {
        // The question about unsaved changes has to come before the read, which replaces them.
        // Both calls show their own message when they fail, so a plain false is enough here.
        if (!settle_unsaved_changes() || (!path_exists(target) && !create_profiles(target)))
            return false;
        return store_.read(target, shared ? SHARED_FILE_PAUSE : std::chrono::milliseconds::zero()) ||
               refuse("Invalid profile file. Try restarting the profile in settings page.");
    };
    if (!reporting(Wording::of_file("Unable to load profile file"), read))
        return {};
    tell_about_unusable_profiles();
    Q_EMIT profiles_changed();
    return {true, return_value ? std::make_optional(profiles()) : std::nullopt};
}

bool ProfileManager::save(const OptionalPath& path, bool create_backup)
{
    // A document that is not usable must not replace the file's contents.
    if (!is_loaded())
        return refuse("Current profile store in memory is not a valid profile.");
    const auto target = path.value_or(this->path());
    // ProfileFileChanged passes through reporting, so this method can throw it, while other
    // standard exceptions end as a message and false. The retry in commit depends on that.
    return reporting(Wording::of_file("Unable to save profile file"), [&] {
        // The reference wrapper makes a copy of the argument still reach this object's own member.
        store_.write(target, create_backup, std::ref(backup_warning_));
        return true;
    });
}

ProfileManager::LoadResult ProfileManager::reload()
{
    return load(path());
}

std::vector<ProfileSummary> ProfileManager::list_profiles()
{
    return profile_summaries(*store_.document());
}

bool ProfileManager::contains(const std::string& profile_id, bool show_error)
{
    const auto document = store_.document();
    // The record is asked for once its key is known to exist. One that exists but cannot be used
    // counts as missing, so it can be neither launched nor edited through this class.
    if (profile_document::is_profile_exists(*document, profile_id) &&
        is_usable_record(profile_document::get_profile(*document, profile_id)))
        return true;
    // Without show_error the answer is a silent false; with it, refuse shows the message and gives
    // the same false.
    return show_error && refuse(fmt::format("Profile ID {} does not exist.", profile_id));
}

std::optional<ProfileDetail> ProfileManager::get_profile(const std::string& profile_id)
{
    if (!contains(profile_id, true))
        return std::nullopt;
    return profile_detail(*store_.document(), profile_id);
}

std::optional<LaunchProfile> ProfileManager::get_launch_profile(const std::string& profile_id)
{
    const auto detail = get_profile(profile_id);
    if (!detail)
        return std::nullopt;
    // The display name is for showing and has a fallback, so a blank name whose version is no
    // "latest" alias becomes "Unnamed Profile", while name keeps the stored text. A profile
    // without a game directory gets the launcher's.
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
    // A load can put a question to the player, so it is tried on the main thread alone. Other
    // threads get the answer from whatever document the store holds.
    if (is_main_thread() && !load_if_needed())
        return std::nullopt;
    return profile_document::get_current_profile_id(*store_.document());
}

ValidationResult ProfileManager::validate(const CreateProfileRequest& request)
{
    return validate_request(request);
}

ValidationResult ProfileManager::validate_update(const UpdateProfileRequest& request)
{
    return validate_request(request);
}

std::optional<std::string> ProfileManager::create_profile(const CreateProfileRequest& request)
{
    // Both steps come before the validation and the edit: the first makes up for a load that
    // failed earlier, the second brings in what another program has saved.
    if (!load_if_needed() || !catch_up_with_file())
        return std::nullopt;
    if (const auto validation = validate(request); !validation.is_valid()) {
        refuse(validation.text());
        return std::nullopt;
    }
    // Set inside the edit, which may run more than once. Each run assigns it anew, so it ends as
    // the id that was saved.
    std::string id;
    const auto create = [&](Json& profiles) { id = add_requested_profile(profiles, request, app_.game_dir()); };
    if (!commit(create, {"Unable to create profile: ", "Invalid profile request: "}))
        return std::nullopt;
    Q_EMIT profile_created(to_qt(id));
    Q_EMIT profiles_changed();
    return id;
}

// The id is a copy, so it outlives a reload that replaces the document from which the caller may
// have taken it.
bool ProfileManager::update_profile(std::string profile_id, const UpdateProfileRequest& changes)
{
    if (!catch_up_with_file() || !contains(profile_id, true))
        return false;
    const Json stored = profile_document::get_profile(*store_.document(), profile_id);
    // An update that alters nothing succeeds without a save, a backup or a signal.
    if (same_json(with_changes(stored, changes), stored))
        return true;
    // Not the document's own update, which would refuse a record that keeps a window size that other launchers wrote.
    const auto update = [&](Json& profiles) {
        // The changes are applied again to the record in the given copy, not to the one compared
        // above. If commit had to reload, fields that another program changed meanwhile are kept
        // unless this update sets them.
        const Json& record = profile_document::get_profile(profiles, profile_id);
        auto changed = with_changes(record, changes);
        if (!is_usable_edit(changed, record))
            throw ProfileException("Provided profile data is not valid.");
        // This comes last because record may refer to the very entry that is replaced here.
        profiles["profiles"][profile_id] = std::move(changed);
    };
    // With no expected text, profile errors take this beginning as well.
    if (!commit(update, {.otherwise = "Unable to update profile: "}))
        return false;
    Q_EMIT profile_updated(to_qt(profile_id));
    Q_EMIT profiles_changed();
    return true;
}

bool ProfileManager::remove_profile(std::string profile_id)
{
    if (!catch_up_with_file() || !contains(profile_id, true))
        return false;
    // Worked out anew in each attempt, since a reload may bring in another current profile.
    bool was_current = false;
    const auto remove = [&](Json& profiles) {
        was_current = profile_document::get_current_profile_id(profiles) == profile_id;
        profile_document::remove_profile(profiles, profile_id);
        // The selection is cleared in the same edit, so the saved file does not name a removed
        // profile as the current one.
        if (was_current)
            profile_document::set_current_profile_id(profiles, std::nullopt);
    };
    if (!commit(remove, Wording::of_edit("Unable to remove profile")))
        return false;
    Q_EMIT profile_removed(to_qt(profile_id));
    // An empty value tells listeners that no profile is current now.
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
    std::string id;
    const auto copy = [&](Json& profiles) { id = profile_document::duplicate_profile(profiles, profile_id, new_name); };
    if (!commit(copy, Wording::of_edit("Unable to duplicate profile")))
        return std::nullopt;
    Q_EMIT profile_created(to_qt(id));
    Q_EMIT profiles_changed();
    return id;
}

bool ProfileManager::set_current_profile(std::optional<std::string> profile_id)
{
    // An empty id is a valid choice here: it clears the selection and skips the check for
    // existence.
    if (!load_if_needed() || !catch_up_with_file() || (profile_id && !contains(*profile_id, true)))
        return false;
    const auto existing_id = profile_document::get_current_profile_id(*store_.document());
    // Choosing what is already chosen, or clearing an empty selection, succeeds without a save or
    // a signal.
    if (existing_id == profile_id)
        return true;
    if (existing_id)
        App::logger.debug("Replacing current profile ID {} to {}", *existing_id, profile_id.value_or("None"));
    const auto choose = [&](Json& profiles) { profile_document::set_current_profile_id(profiles, profile_id); };
    if (!commit(choose,
                {"Unable to set current profile ID: ", "Unable to set current profile ID. An unknown error occurred "}))
        return false;
    Q_EMIT current_profile_changed(profile_id ? std::make_optional(to_qt(*profile_id)) : std::nullopt);
    Q_EMIT profiles_changed();
    return true;
}

bool ProfileManager::update_profile_icon(std::optional<std::string> profile_id, const fs::path& filepath,
                                         const FormatChecker& format_checker)
{
    if (!load_if_needed() || !catch_up_with_file() || (profile_id && !contains(*profile_id, true)))
        return false;
    try {
        // The image is checked before the id, so with both a bad file and no id the player hears
        // about the file.
        auto icon = encode_icon(filepath, format_checker);
        if (!profile_id)
            return refuse("Profile ID None does not exist.");
        // update_profile saves, sends its own signals and reports its own failures, so nothing is
        // added here when it returns false.
        if (!update_profile(*profile_id, {.icon = std::move(icon)}))
            return false;
    } catch (const std::exception& error) {
        // encode_icon throws texts marked with tr_key, and they are translated here, where they
        // are shown.
        return refuse(to_std(app_.tr_text(error.what())));
    }
    // Also sent when the icon was the same already, a case in which update_profile returns early
    // without a signal.
    Q_EMIT profiles_changed();
    return true;
}

bool ProfileManager::update_last_used_time(std::optional<std::string> profile_id, std::optional<DateTime> time)
{
    // Taken before the steps below, so a question to the player or a repeated save does not shift
    // the recorded time.
    const auto used = time.value_or(DateTime::utc());
    if (!load_if_needed() || !catch_up_with_file() || (profile_id && !contains(*profile_id, true)))
        return false;
    const auto stamp = [&](Json& profiles) {
        // Thrown inside the edit so that reporting words it like other profile errors: the
        // beginning for expected ones, then this message.
        if (!profile_id)
            throw ProfileException("No profile ID was given.");
        profile_document::set_last_used_time(profiles, *profile_id, used);
    };
    const Wording wording{"Unable to set last used time for profile ID: ",
                          fmt::format("Unable to set last used time for profile with ID {}. An unknown error occurred ",
                                      profile_id.value_or("None"))};
    if (!commit(stamp, wording))
        return false;
    Q_EMIT profiles_changed();
    return true;
}

bool ProfileManager::settle_unsaved_changes()
{
    constexpr std::chrono::seconds ANSWER_TIMEOUT{60};
    if (!store_.is_modified())
        return true;
    // There are three outcomes. No answer within the 60 seconds stops the load and keeps the
    // changes, a yes saves them first, and a no lets the read overwrite them.
    const auto wants_to_save = app_.widget_manager().ask(
        std::make_shared<AskForRequest>("ProfileManager", "Would you like to save the existing profile before reload? "
                                                          "(If not existing data will be overwritten)"),
        ANSWER_TIMEOUT);
    if (!wants_to_save)
        return refuse(to_std(app_.tr_text("Timed out while waiting for confirmation. Please try again.")));
    // A failed save also stops the load, or the read would discard the changes that the player
    // wanted to keep.
    if (*wants_to_save && !save())
        return refuse("Unable to load profile due to saving error.");
    return true;
}

void ProfileManager::tell_about_unusable_profiles()
{
    const auto document = store_.document();
    const auto name_of = [](const Json& record) { return filled_text_at(record, "name").value_or(""); };
    const auto same_name = [](const std::string& name) { return to_qt(name).trimmed(); };
    std::map<QString, int> uses;
    // Usable records are counted too. If a readable and an unreadable profile are both named
    // "Modded", the count is 2 and the unreadable one is listed with its key; if it is the sole
    // "Modded", the name is enough.
    for (const auto& record : profile_document::list_profiles(*document))
        ++uses[same_name(name_of(record))];

    // Another file may use the same keys for profiles of its own.
    if (told_unusable_.file != store_.path())
        told_unusable_ = {.file = store_.path()};
    std::vector<std::string> names;
    for (const auto& id : unusable_ids(*document)) {
        // The insertion fails for an id that was told of before, so a reload of the same file does
        // not repeat the warning.
        if (!told_unusable_.ids.insert(id).second)
            continue;
        // Other launchers name several records alike, "(Default)" often: the key tells the player which one is meant.
        const auto name = name_of(profile_document::get_profile(*document, id));
        const auto shown = same_name(name);
        // A blank name would show as an empty line, so the key stands in for it.
        if (shown.isEmpty())
            names.push_back(id);
        else if (uses[shown] == 1)
            names.push_back(name);
        else
            names.push_back(to_std(app_.tr_text("{name} (key \"{key}\")", {{"name", name}, {"key", id}})));
    }
    if (names.empty())
        return;
    Q_EMIT app_.widget_manager().signal.show_warning_message(
        app_.tr_text("These profiles could not be read, so they cannot be launched. They stay in the profile file as "
                     "they are:\n{profiles}",
                     {{"profiles", join(names, "\n")}}));
}

bool ProfileManager::load_if_needed()
{
    // A usable document is not read again here; otherwise the default file is loaded.
    return is_loaded() || load().success;
}

/// Another launcher may share the file, and an edit must not erase what that one has saved.
bool ProfileManager::catch_up_with_file()
{
    // The reload may ask about unsaved changes, and where it fails the caller has to give up its
    // edit.
    return !store_.has_changed_on_disk() || reload().success;
}

bool ProfileManager::commit(const std::function<void(Json& profiles)>& change, const Wording& wording)
{
    // A file that changed during attempts 1 and 2 is read again and the edit repeated; at attempt
    // 3 the edit is given up with a message.
    constexpr int ATTEMPTS = 3;
    return reporting(wording, [&] {
        for (int attempt = 1;; ++attempt) {
            // Each attempt works on a fresh copy. An edit that throws leaves the store's document
            // untouched, and since an edit can run three times, it must not build on what an
            // earlier run left behind.
            auto updated = profiles();
            change(updated);
            try {
                // The save has a reporting of its own, which lets ProfileFileChanged through to
                // the handler below and turns other failures into false.
                return store_.commit(std::move(updated), [this] { return save(); });
            } catch (const profile_document::ProfileFileChanged&) {
                // Another program saved between the read and this write: the edit is made again on what it saved.
                if (attempt == ATTEMPTS)
                    return refuse(fmt::format("Unable to save profile file: {}", message_of(std::current_exception())));
                if (!reload().success)
                    return false;
            }
        }
    });
}

bool ProfileManager::reporting(const Wording& wording, const std::function<bool()>& action) const
{
    // Handlers are tried in order, so the one for ProfileFileChanged has to stay ahead of the
    // general one for commit to see it.
    try {
        // A false from the action is passed on without a message, so an action has to report its
        // own refusals.
        return action();
    } catch (const profile_document::ProfileFileChanged&) {
        throw; // For the edit that is saving, to make again.
    } catch (const std::exception& error) {
        // The player's text is the operation's; why it failed, down to its first cause, is for the log.
        App::logger.warning("{}", error_report(std::current_exception()));
        // The size limit is looked for down the chain of causes and goes before the operation's
        // wording. Whether the outer error is a load error picks between the texts for reading and
        // saving.
        if (const auto* oversized = find_cause<OversizedDocumentError>(error))
            return refuse(
                to_std(oversized_text(app_, *oversized, is_error<ProfileLoadException>(std::current_exception()))));
        return refuse(wording.text_for(std::current_exception()));
    }
}

bool ProfileManager::refuse(std::string_view message) const
{
    // The result is false in each case, so that callers can show a message and fail in one return
    // statement.
    Q_EMIT app_.widget_manager().signal.show_error_message(to_qt(message));
    return false;
}

std::string ProfileManager::encode_icon(const fs::path& filepath, const FormatChecker& format_checker) const
{
    if (!is_file(filepath))
        throw ValueError(tr_key("Image file does not exist or is not a file"));
    const auto image = format_checker ? format_checker(filepath) : ImageSupport{};
    // Both are needed: an image that counts as supported but has no known format is refused too.
    if (!image.supported || !image.format)
        throw ValueError(tr_key("Image format is not supported."));
    auto icon = prepare_profile_icon(filepath);
    if (icon.resized)
        Q_EMIT app_.widget_manager().signal.show_info_message(
            app_.tr_text("This image exceeds 128 x 128 pixels and will be resized to 128 x 128."));
    // The move is spelled out because a member of a local object would otherwise be copied on
    // return.
    return std::move(icon.data_url);
}

} // namespace brackwood
