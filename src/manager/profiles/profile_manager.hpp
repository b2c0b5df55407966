#pragma once

#include "core_lib/qt/picture.hpp"
#include "manager/backup_warning.hpp"
#include "manager/profiles/records.hpp"
#include "manager/profiles/store.hpp"
#include "manager/validation.hpp"

#include <QObject>

#include <functional>
#include <set>

namespace brackwood {

class App;

inline constexpr const char* DEFAULT_PROFILE_RELATIVE_PATH = "launcher_profiles.json";

/// Owns the profiles document, on the GUI thread. An edit changes a copy and saves it at once; when that fails, memory
/// and file stay as they were. Failures are shown to the player from here, so callers need only the result.
///
/// The edits take their ids by value: the signals that they emit may change whatever the caller's id refers to.
class ProfileManager : public QObject {
    Q_OBJECT

public:
    using OptionalPath = std::optional<fs::path>;
    using FormatChecker = std::function<ImageSupport(const fs::path&)>;

    struct LoadResult {
        bool success = false;
        std::optional<Json> document; ///< A copy, when one was asked for.

        explicit operator bool() const { return success; }
    };

    /// Makes a first attempt to load.
    explicit ProfileManager(App& app);

    App& app() const { return app_; }

    // The store.

    /// A copy of the document; an empty object until a load succeeds.
    Json profiles() const { return *store_.document(); }
    /// In the game directory when the profiles are shared with the official launcher, else in the work directory.
    fs::path default_profile_path() const;
    /// The file last loaded or saved; before that, the default one.
    fs::path path() const;
    bool is_loaded() const;
    bool is_modified() const { return store_.is_modified(); }

    /// Writes a document without profiles, by default to `default_profile_path`. Memory is not touched.
    virtual bool create_profiles(const OptionalPath& path = std::nullopt);
    /// By default from `default_profile_path`. A missing file is created.
    virtual LoadResult load(const OptionalPath& path = std::nullopt, bool return_value = false);
    virtual bool save(const OptionalPath& path = std::nullopt, bool create_backup = true);
    virtual LoadResult reload();

    // Queries, which any thread may make: a plugin's launch runs on a worker.

    /// In the order that the document asks for.
    virtual std::vector<ProfileSummary> list_profiles();
    virtual bool contains(const std::string& profile_id, bool show_error = false);
    /// These two tell the player about an id that does not exist.
    virtual std::optional<ProfileDetail> get_profile(const std::string& profile_id);
    virtual std::optional<LaunchProfile> get_launch_profile(const std::string& profile_id);
    /// It may name a profile that is gone.
    virtual std::optional<std::string> get_current_profile_id();

    // Edits.

    static ValidationResult validate(const CreateProfileRequest& request);
    /// For an editor's complete form: only `game_dir` and `resolution` may be left out.
    static ValidationResult validate_update(const UpdateProfileRequest& request);

    /// Answers the new id.
    virtual std::optional<std::string> create_profile(const CreateProfileRequest& request);
    /// Does not call `validate_update`.
    virtual bool update_profile(std::string profile_id, const UpdateProfileRequest& changes);
    virtual bool remove_profile(std::string profile_id);
    virtual std::optional<std::string> duplicate_profile(std::string profile_id,
                                                         const std::optional<std::string>& new_name = std::nullopt);
    virtual bool set_current_profile(std::optional<std::string> profile_id);
    /// Without an id the image is still checked, and the edit then fails as one of a profile that does not exist.
    virtual bool update_profile_icon(std::optional<std::string> profile_id, const fs::path& filepath,
                                     const FormatChecker& format_checker = is_qt_supported_image);
    /// By default the time is now. Without an id it fails as the document's own operation does.
    virtual bool update_last_used_time(std::optional<std::string> profile_id,
                                       std::optional<DateTime> time = std::nullopt);

Q_SIGNALS:
    /// Emitted by the application at start-up, to have the default file loaded.
    void profile_load();
    /// After every load, and last after every edit.
    void profiles_changed();
    void profile_created(const QString& profile_id);
    void profile_updated(const QString& profile_id);
    void profile_removed(const QString& profile_id);
    void current_profile_changed(const std::optional<QString>& profile_id);
    // Plugins may use these two among themselves; the manager emits neither.
    void error_occurred(const QString& code, const QString& message);
    void replace_relative_path(const QString& path);

private:
    struct Wording;

    // Each of these answers whether its caller may go on. When not, the player has been told why.
    bool settle_unsaved_changes();
    bool load_if_needed();
    bool catch_up_with_file();
    /// Once for each profile of a file, however often that file is read again.
    void tell_about_unusable_profiles();
    /// Changes a copy of the document, and saves it.
    bool commit(const std::function<void(Json& profiles)>& change, const Wording& wording);
    /// Shows what `action` throws.
    bool reporting(const Wording& wording, const std::function<bool()>& action) const;
    /// Shows the message, and answers false.
    bool refuse(std::string_view message) const;

    std::string encode_icon(const fs::path& filepath, const FormatChecker& format_checker) const;

    App& app_;
    ProfileStore store_;
    BackupWarning backup_warning_{app_};
    /// The keys of the unusable profiles that the player has been told of, in the file that was loaded last.
    struct ToldUnusable {
        std::optional<fs::path> file;
        std::set<std::string> ids;
    } told_unusable_;
};

} // namespace brackwood
