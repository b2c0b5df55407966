#pragma once

#include "core_lib/common/text.hpp"
#include "pages/install/loader_version.hpp"

#include <QDialog>

#include <array>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace brackwood {

class App;
struct InstalledVersion;

/// The stages that the installer reports, in its order, and last the dialog's own, each with the English text shown
/// for it. A stage that is not here is shown by its key.
extern const std::array<std::pair<std::string_view, const char*>, 12> INSTALL_STAGES;

/// The profile to make for a version once that is in place.
struct NewProfile {
    std::string name;
    std::optional<fs::path> game_dir; ///< Absent for the application's.
    bool switch_to_current = false;
};

/// Follows one Forge or NeoForge installation stage by stage. The player cannot close it until that has ended; closed
/// by the program, it still reports the end through `completed`.
class ForgeProfileInstallDialog : public QDialog {
    Q_OBJECT

public:
    /// Without a `profile` only the version is installed.
    ForgeProfileInstallDialog(App& app, LoaderChoice choice, std::optional<NewProfile> profile = {},
                              QWidget* parent = nullptr);

    /// Shows the dialog over its parent, starts once it is on screen, and has it deleted once it has closed and
    /// the installation has ended.
    void open_and_start();

    /// Only the first call counts.
    void start();

    /// From construction until `completed`.
    bool is_running() const { return running_; }

    const LoaderChoice& choice() const { return choice_; }
    const std::optional<NewProfile>& profile() const { return profile_; }

    void accept() override;
    void reject() override;

    QLabel* const summary_label;
    QLabel* const status_label;
    QLabel* const item_label;
    QProgressBar* const progress_bar;
    QLabel* const details_label;
    QPlainTextEdit* const details;
    QPushButton* const close_button;

Q_SIGNALS:
    void completed(bool success);

    /// Follows `completed` when no profile was asked for.
    void version_installed(const QString& version_id);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_layout();
    QString stage_text(const std::string& stage) const;
    void announce(const QString& text);

    void stage_changed(const std::string& stage);
    void progress_changed(const std::string& name, double percent);
    void installed(const InstalledVersion& version);
    std::string create_profile(const std::string& version_id, const InstalledVersion& version);
    void failed(const std::string& stage, const std::string& report);
    void show_success(const QString& text);
    void finish(bool success);

    App& app_;
    const LoaderChoice choice_;
    const std::optional<NewProfile> profile_;
    bool running_ = true;
    bool started_ = false;
    bool delete_when_closed_ = false;
};

} // namespace brackwood
