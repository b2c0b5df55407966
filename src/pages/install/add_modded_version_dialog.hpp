#pragma once

#include "pages/install/loader_version.hpp"
#include "pages/install/version_loads.hpp"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace brackwood {

/// Installs a Fabric, Forge or NeoForge version without making a profile for it. It may be deleted once it has closed.
class AddModdedVersionDialog : public QDialog {
    Q_OBJECT

public:
    explicit AddModdedVersionDialog(App& app, QWidget* parent = nullptr);

    void load_versions();
    void install_selected_version();

    /// Does nothing during an installation.
    void reject() override;

    QComboBox* const loader_dropdown;
    QComboBox* const minecraft_type_dropdown;
    QComboBox* const minecraft_version_dropdown;
    QComboBox* const loader_version_dropdown;
    QLabel* const status_label;
    QPushButton* const refresh_button;
    QPushButton* const cancel_button;
    QPushButton* const add_button;

Q_SIGNALS:
    /// Comes just before the dialog is accepted.
    void version_created(const QString& version_id);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_layout();
    void set_loading(bool loading, const QString& status);
    void enable_dropdowns(bool enabled);

    void manifest_loaded(Json manifest);
    void manifest_failed(const QString& error);
    void update_minecraft_versions();
    void start_load_loader_versions();
    void loader_versions_loaded(const std::vector<LoaderBuild>& builds);

    void install_fabric(const LoaderChoice& choice);
    void install_forge_like(const LoaderChoice& choice);
    void version_installed(const QString& version_id);
    void installation_failed(const QString& error);

    App& app_;
    VersionLoads loads_;
    Json root_manifest_;
    bool installing_ = false;
};

} // namespace brackwood
