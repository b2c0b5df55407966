#pragma once

#include "pages/create_profile/profile_creator.hpp"
#include "pages/install/version_loads.hpp"

class QComboBox;
class QLayout;
class QListWidget;

namespace brackwood {

class GuiApp;
struct LoaderRow;

/// The player picks a game version and perhaps a mod loader, and gets a profile for them. Each list is filled from a
/// worker, and a choice in one starts the load of the next: type, game version, loader build.
class CreateProfilePage : public QWidget {
    Q_OBJECT

public:
    explicit CreateProfilePage(GuiApp& app, QWidget* parent = nullptr);

    /// Fills every list anew.
    void init_all();

    void start_load_type_list();
    void start_load_version_list();
    void start_load_mod_loader_list();
    void start_load_mod_loader_version();
    void load_builds_of(const LoaderRow& loader);

    // These append entries that carry their id, under the label that the player knows it by.
    void add_dropdown_items(QComboBox* target, const std::vector<std::string>& items) const;
    void add_version_row(QListWidget* target, const std::string& id, bool stable = false) const;

    /// Takes the data of an entry of `mod_loader_dropdown`.
    void update_mod_loader_icon(const QString& loader_name);

    /// Asks for a name, offering the prefix and the game version, and creates a profile for what is selected.
    void create_profile(const QString& profile_prefix = "Minecraft");

    /// Opens the Install Java dialog once it is known what the selected version requires.
    void create_install_jvm_dialog();

    ProfileCreator& creator() { return creator_; }

    QLabel* const version_type_label;
    QComboBox* const version_type_dropdown;
    QLabel* const mod_loader_icon_label;
    QLabel* const mod_loader_label;
    QComboBox* const mod_loader_dropdown;
    QLabel* const mod_loader_version_label;
    QListWidget* const mod_loader_version_list;
    QLabel* const version_list_type_label;
    QLabel* const version_list_label;
    QListWidget* const version_list;
    QPushButton* const create_profile_button;
    QPushButton* const refresh_button;
    QPushButton* const install_java_button;
    QPointer<QDialog> dialog; ///< The Install Java dialog that was opened last, until it closes.

private:
    void build_layout();
    QLayout* build_loader_column();
    void connect_widgets();

    void show_types(const Json& root_manifest);
    void show_versions(const std::vector<std::string>& ids);
    void show_loaders();
    void show_builds(const std::vector<LoaderBuild>& builds);
    QString describe_load_failure(const std::exception_ptr& error, const std::string& loader) const;

    std::optional<NewProfile> ask_profile_info(const QString& default_name);
    void open_install_java_dialog(const Json& manifest);
    void warn(const QString& text);

    GuiApp& app_;
    VersionLoads loads_;
    ProfileCreator creator_;
};

} // namespace brackwood
