#pragma once

#include "manager/game/launch_result.hpp"
#include "manager/profiles/records.hpp"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;

namespace brackwood {

class GuiApp;
class ProcessLogWindow;
class ProfileBackgroundFrame;
class ProfileButton;
class ProfilePopup;

/// Where the player picks a profile and starts it. Every launch, whoever began it, ends here and gets a log window.
class LaunchProfilePage : public QWidget {
    Q_OBJECT

public:
    /// The picker stays empty until the profiles next change.
    explicit LaunchProfilePage(GuiApp& app, QWidget* parent = nullptr);
    ~LaunchProfilePage() override;

    /// Launches the selected profile.
    void launch_profile();
    void launch_finished(const LaunchProfile& launch_profile, const LaunchResult& result);
    /// Has the idle text come back in a moment.
    void status_label_cleanup();

    /// One for each game started, oldest first. They stay, so that the log of a game that has ended can be read.
    std::vector<ProcessLogWindow*> process_log_windows() const;
    void show_selected_profile_log();
    /// Shows every log of the profile, after a question when there are several.
    void show_profile_launch_log_view(std::string profile_id);

    /// Refills the list. The selection stays while its profile exists; then come the current profile and the first.
    void load_profiles();
    void toggle_profile_popup();
    /// Only the page's selection changes, not the launcher's current profile.
    void select_profile(const ProfileSummary& profile);
    void refresh_profile_button();

    GuiApp& app;
    ProfileButton* const profile_button;
    ProfilePopup* const profile_popup;
    QLabel* const status_label;
    QPushButton* const launch_button;
    QPushButton* const log_button;
    ProfileBackgroundFrame* const profile_frame;
    QFrame* const profile_overlay;
    QLabel* const header_label;
    QBoxLayout* const header_layout;
    QBoxLayout* const bottom_layout;
    QBoxLayout* const launch_actions;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_picture();
    void build_controls();
    void connect_signals();
    void show_idle_status();
    bool confirm(const QString& question, const QString& timeout_message);
    ProcessLogWindow& open_log(const LaunchProfile& launch_profile, const LaunchResult& result);
    std::vector<ProcessLogWindow*> logs_of(const std::optional<std::string>& profile_id) const;
    void update_log_button();

    /// Owned, though as windows of their own they have no parent.
    std::vector<QPointer<ProcessLogWindow>> log_windows_;
    /// The status that told why the chosen background is not shown, which goes once another background is.
    QString background_refusal_;
};

} // namespace brackwood
