#pragma once

#include "pages/install/forge_profile_install_dialog.hpp"

#include <QPointer>

namespace brackwood {

/// Brings a version into the game directory, away from the GUI thread, and then makes a profile for it.
/// Every outcome is told in a box, or in the installation dialog.
class ProfileCreator : public QObject {
    Q_OBJECT

public:
    ProfileCreator(App& app, QWidget* dialog_parent) : app_(app), dialog_parent_(dialog_parent) {}

    /// `fallback_type` is for a version whose document has no type.
    void create_vanilla(const NewProfile& profile, const std::string& version, const std::string& fallback_type);

    void create_modded(const NewProfile& profile, const LoaderChoice& choice);

    /// The Forge or NeoForge installation opened last, until its dialog is deleted.
    ForgeProfileInstallDialog* forge_install_dialog() const { return forge_install_dialog_; }

Q_SIGNALS:
    void busy_changed(bool busy);

private:
    void create_fabric_like(const NewProfile& profile, const LoaderChoice& choice);
    void create_forge_like(const NewProfile& profile, const LoaderChoice& choice);

    template <typename Work, typename OnDone>
    void prepare_version(Work work, OnDone on_done);
    void add_profile(const NewProfile& profile, const StoredVersion& version, const char* success_text);
    void report_failure(const std::exception_ptr& error);

    App& app_;
    QWidget* dialog_parent_;
    QPointer<ForgeProfileInstallDialog> forge_install_dialog_;
};

} // namespace brackwood
