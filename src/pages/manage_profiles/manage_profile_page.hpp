#pragma once

#include "core_lib/qt/async.hpp"
#include "manager/profiles/records.hpp"
#include "pages/install/version_loads.hpp"

#include <QWidget>

class QLabel;
class QScrollArea;

namespace brackwood {

class GuiApp;
class ProfileEditor;
class ProfileList;
class ProfileTabs;

/// Lists the profiles beside the editor of the selected one.
class ManageProfilePage : public QWidget {
    Q_OBJECT

public:
    /// May be called any number of times, also after the page or what it undoes has gone.
    using Undo = std::function<void()>;
    using ProfileCallback = std::function<void(const std::optional<ProfileDetail>&)>;

    explicit ManageProfilePage(GuiApp& app, QWidget* parent = nullptr);

    // The list.

    /// Reads the versions and the profiles again, without waiting for the network.
    void refresh_profiles();
    /// The selection stays if it can; else it goes to the current profile, or to the first.
    void load_profiles();
    void select_profile(const ProfileSummary& profile);

    // The actions. Without a profile they act on the selected one.

    void save_profile();
    void duplicate_profile(const std::optional<ProfileSummary>& profile = std::nullopt);
    void delete_profile(const std::optional<ProfileSummary>& profile = std::nullopt);
    void import_mods();
    void open_profile_folder();
    void open_add_modded_version_dialog();

    // For plugins. A refusal throws and changes nothing; a callback that throws later on is logged. The undos of a tab
    // and of an action refuse every thread but the GUI's, as the bindings refuse the calls themselves.

    Undo add_page(const QString& name, QScrollArea* page);
    bool remove_page(const QString& name);
    Undo add_plugin_action(const QString& text, std::function<void()> callback);
    /// Calls back at once, and then with every `selected_profile_changed`.
    Undo subscribe_profile(ProfileCallback callback);

    std::optional<std::string> selected_profile_id;

    QScrollArea* const list_scroll;
    ProfileList* const list_content;
    QScrollArea* const options_scroll;
    QWidget* const options_content;
    ProfileTabs* const profile_tabs;
    QLabel* const empty_label;
    ProfileEditor* const editor;

Q_SIGNALS:
    /// After every selection and every reload, with the profile as it is stored.
    void selected_profile_changed(const std::optional<brackwood::ProfileDetail>& profile);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_layout();
    void connect_controls();
    void read_cached_versions();
    void refresh_versions();
    void replace_icon();
    void modded_version_created(const QString& version_id);
    std::optional<ProfileDetail> selected_profile() const;
    std::optional<fs::path> profile_dir() const;

    GuiApp& app_;
    VersionLoads loads_;
    LatestLoad icon_load_{this};
};

} // namespace brackwood
