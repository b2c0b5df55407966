/*
 * Lets the player pick a profile, launch it and reopen its game logs. The profile button holds the
 * selection, and launching and the log button both read the id from it. launch_profile starts a
 * task, whose result comes back through the launcher's finished signal to launch_finished, which
 * opens a log window and updates the status label. Questions to the player can outlast the page,
 * so code that runs after one checks that the page still exists before touching it.
 */
#include "pages/launch/launch_page.hpp"

#include "core_lib/qt/async.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/settings/settings_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/gui_app.hpp"
#include "pages/launch/background_frame.hpp"
#include "pages/launch/process_log_window.hpp"
#include "pages/launch/profile_picker.hpp"

#include <QBoxLayout>
#include <QTimer>

namespace brackwood {

using namespace std::chrono_literals;

namespace {

// How long confirm waits for an answer before it reports a timeout and counts it as no.
constexpr auto ANSWER_TIMEOUT = 60s;
constexpr auto STATUS_LIFETIME = 3s;

fs::path default_background(const App& app)
{
    return app.icon_dir() / "profile_default.png";
}

} // namespace

// profile_overlay is created inside profile_frame and header_layout on profile_overlay, so the
// members must be declared in that order. Signals are connected last, when the widgets their
// handlers use are in place.
LaunchProfilePage::LaunchProfilePage(GuiApp& app, QWidget* parent)
    : QWidget(parent), app(app), profile_button(new ProfileButton(app, this)),
      profile_popup(new ProfilePopup(app, this)), status_label(plain_label({}, this)),
      launch_button(primary_button(app.tr_text("Launch Game"), this)), log_button(new QPushButton("≡", this)),
      profile_frame(new ProfileBackgroundFrame(default_background(app), this)),
      profile_overlay(new QFrame(profile_frame)), header_label(plain_label(app.tr_text("Launch Profile"), this)),
      header_layout(new QHBoxLayout(profile_overlay)), bottom_layout(new QHBoxLayout), launch_actions(new QHBoxLayout)
{
    build_picture();
    build_controls();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(profile_frame, 1);
    layout->addLayout(bottom_layout);
    show_idle_status();
    app.apply_qss("profile.qss", this);
    connect_signals();
}

LaunchProfilePage::~LaunchProfilePage()
{
    // An open list is hidden by ~QWidget, when there is no page left to hear of it.
    profile_popup->disconnect(this);
    // Deleting a null entry does nothing, so windows that are already gone need no check.
    for (const auto& window : log_windows_)
        delete window;
}

void LaunchProfilePage::build_picture()
{
    profile_frame->setObjectName("profileFrame");
    profile_overlay->setObjectName("header");
    header_label->setObjectName("headerLabel");
    header_layout->addWidget(header_label);
    header_layout->addStretch();

    auto* frame_layout = new QVBoxLayout(profile_frame);
    frame_layout->setContentsMargins(20, 20, 20, 20);
    frame_layout->addWidget(profile_overlay);
    frame_layout->addStretch();
}

void LaunchProfilePage::build_controls()
{
    profile_button->setMinimumWidth(260);
    profile_button->setMaximumWidth(360);
    status_label->setObjectName("launchStatus");
    status_label->setAlignment(Qt::AlignCenter);
    status_label->setWordWrap(true);

    launch_button->setObjectName("launchButton");
    launch_button->setAutoDefault(true); // Which outside a dialog only lets Enter press it, as Space does.
    launch_button->setMinimumWidth(120);
    log_button->setObjectName("logButton");
    log_button->setFocusPolicy(Qt::TabFocus);
    log_button->setToolTip(app.tr_text("Show game log"));
    log_button->setFixedWidth(36);
    // Hidden and in no layout at first; update_log_button adds it once the selected profile has a
    // log window.
    log_button->hide();
    for (auto* button : {launch_button, log_button}) {
        button->setMinimumHeight(42);
        button->setMaximumHeight(64);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

    set_spacing(launch_actions, 0, 4);
    launch_actions->setAlignment(Qt::AlignRight);
    launch_actions->addWidget(launch_button);

    set_spacing(bottom_layout, 0, 10);
    bottom_layout->addWidget(profile_button);
    bottom_layout->addStretch();
    bottom_layout->addWidget(status_label);
    bottom_layout->addStretch();
    bottom_layout->addLayout(launch_actions);
}

void LaunchProfilePage::connect_signals()
{
    // Takes the refusal notice away once a requested background is shown, but only while the label
    // still holds that very text, so a launch status is left alone.
    connect(profile_frame, &ProfileBackgroundFrame::background_changed, this, [this](bool as_asked) {
        if (as_asked && !background_refusal_.isEmpty() && status_label->text() == background_refusal_)
            show_idle_status();
    });
    connect(profile_button, &ProfileButton::clicked, this, &LaunchProfilePage::toggle_profile_popup);
    connect(profile_popup, &ProfilePopup::profile_selected, this, &LaunchProfilePage::select_profile);
    connect(profile_popup, &ProfilePopup::closed, this, &LaunchProfilePage::refresh_profile_button);
    connect(log_button, &QPushButton::clicked, this, &LaunchProfilePage::show_selected_profile_log);

    // These reach the managers, where a plugin's patch may throw.
    connect(launch_button, &QPushButton::clicked, this, [this] { guarded([this] { launch_profile(); }); });
    connect(&app.profile_manager(), &ProfileManager::profiles_changed, this,
            [this] { guarded([this] { load_profiles(); }); });
    // Queued, so launch_finished runs from the event loop on the page's thread and never inside
    // the launcher's emit, whichever thread that comes from.
    connect(
        &app.game_manager().launch().signal, &LaunchSignal::finished, this,
        [this](const LaunchProfile& profile, const LaunchResult& result) {
            guarded([&] { launch_finished(profile, result); });
        },
        Qt::QueuedConnection);
}

void LaunchProfilePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The setting is read at every show, so a background changed elsewhere appears when the page
    // is next opened.
    guarded([this] {
        // Decoded after the page shows, so that a picture's decoder never holds the window.
        const auto background = app.settings_manager().get<AppearanceSettings>().launch_background;
        profile_frame->load_background(background, default_background(app), [this, background](const auto& refused) {
            // The whole sentence is kept as well as shown, because the background_changed handler
            // recognises the notice by comparing it with the label's text.
            background_refusal_ =
                app.tr_text("The background {path} cannot be shown, so the default picture is shown instead: {reason}",
                            {{"path", background}, {"reason", app.tr_text(to_qt(refused))}});
            status_label->setText(background_refusal_);
        });
    });
}

void LaunchProfilePage::launch_profile()
{
    const auto profile_id = profile_button->profile_id();
    if (!profile_id) {
        Q_EMIT app.widget_manager().signal.show_warning_message(
            app.tr_text("There is no profile is selected. Please create one first."));
        return;
    }
    status_label->setText(app.tr_text("Preparing to launch..."));
    const auto profile = app.profile_manager().get_launch_profile(*profile_id);
    if (!profile) {
        status_label->setText(app.tr_text("Unable to load the selected profile."));
        return;
    }
    auto& launcher = app.game_manager().launch();
    // The question in confirm may outlive the page. launcher and profile are locals and stay
    // usable, and a true answer implies a living page, but after a false one the label may be
    // touched only if this pointer is still set.
    const QPointer alive(this);
    if (!launcher.is_profile_running(profile->profile_id) ||
        confirm(app.tr_text("Target profile {profile} is running. Are you sure you want to launch it again?",
                            {{"profile", profile->display_name}}),
                app.tr_text("Time out waiting for request for launch.")))
        launcher.start_launch_task(*profile);
    else if (alive)
        show_idle_status();
}

/// A yes also says that the page still exists.
bool LaunchProfilePage::confirm(const QString& question, const QString& timeout_message)
{
    // Fetched before the wait, because app is a member and cannot be read once the page is
    // destroyed, while the timeout message is still to be sent.
    auto& widgets = app.widget_manager();
    const QPointer alive(this);
    const auto answer =
        widgets.ask(std::make_shared<AskForRequest>(app.tr_text("Launch Request"), question), ANSWER_TIMEOUT);
    // No value means that the time ran out; a plain no does carry a value and shows no error.
    if (!answer)
        Q_EMIT widgets.signal.show_error_message(timeout_message);
    return alive && answer.value_or(false);
}

// A failed launch stops after the error message and opens no log. A successful one runs its
// callback, creates the log window, updates the status, and acts on the main window last.
void LaunchProfilePage::launch_finished(const LaunchProfile& launch_profile, const LaunchResult& result)
{
    if (!result.success()) {
        status_label->setText(app.tr_text("Launch Failed"));
        Q_EMIT app.widget_manager().signal.show_error_message(
            app.tr_text("Unable to launch profile {profile}: {error}",
                        {{"profile", launch_profile.display_name}, {"error", result.error_message.value_or("None")}}));
        status_label_cleanup();
        return;
    }
    // Whatever the callback does, the game needs its log window: nobody else would empty its pipes.
    if (result.success_callback)
        guarded(result.success_callback);
    auto& log_window = open_log(launch_profile, result);

    // This setting decides only whether the log window is shown now; it exists either way and can
    // be opened later with the log button.
    const auto settings = app.settings_manager().get<GameSettings>();
    if (settings.open_log_view_when_launch)
        log_window.show();
    status_label->setText(app.tr_text("Launched!"));
    status_label_cleanup();

    // Any setting other than "close" or "minimize" leaves the main window as it is.
    auto* main_window = app.main_window();
    if (main_window && settings.action_after_launch == "close")
        main_window->close();
    else if (main_window && settings.action_after_launch == "minimize")
        main_window->showMinimized();
}

ProcessLogWindow& LaunchProfilePage::open_log(const LaunchProfile& launch_profile, const LaunchResult& result)
{
    const auto title = fmt::format("Minecraft Log - {} ({})", launch_profile.display_name, launch_profile.version_id);
    // The finished callback is bound to the LaunchManager rather than to this page, so the manager
    // must live at least as long as the window may call it.
    auto* window = new ProcessLogWindow(
        app, result.process, launch_profile.profile_id,
        {.title = to_qt(title),
         .finished_callback = std::bind_front(&LaunchManager::profile_finished, &app.game_manager().launch()),
         .access_token = result.access_token});
    // Added at the end, which is why show_selected_profile_log finds the newest window at the
    // back.
    log_windows_.emplace_back(window);
    for (const auto& warning : result.warnings)
        window->append_message("[launcher warning] " + warning);
    // Must follow the insertion, since the button's state is worked out from log_windows_.
    update_log_button();
    return *window;
}

void LaunchProfilePage::status_label_cleanup()
{
    // The page is the timer's context, so the call is dropped if the page is destroyed before the
    // time is up.
    QTimer::singleShot(STATUS_LIFETIME, this, [this] { guarded([this] { show_idle_status(); }); });
}

void LaunchProfilePage::show_idle_status()
{
    status_label->setText(app.tr_text("Select a profile to launch"));
}

std::vector<ProcessLogWindow*> LaunchProfilePage::process_log_windows() const
{
    // A copy, so callers can filter it without changing the page's own list.
    std::vector<ProcessLogWindow*> windows(log_windows_.begin(), log_windows_.end());
    std::erase(windows, nullptr); // A plugin may have deleted one.
    return windows;
}

std::vector<ProcessLogWindow*> LaunchProfilePage::logs_of(const std::optional<std::string>& profile_id) const
{
    auto windows = process_log_windows();
    std::erase_if(windows, [&](const ProcessLogWindow* window) { return window->profile_id != profile_id; });
    return windows;
}

void LaunchProfilePage::update_log_button()
{
    // The button leaves the layout when there is no log, so that it takes no space or spacing
    // beside the launch button. The indexOf test keeps it from being added twice, and visibility
    // is set separately because removing a widget from a layout does not hide it.
    const bool has_log = !logs_of(profile_button->profile_id()).empty();
    if (!has_log)
        launch_actions->removeWidget(log_button);
    else if (launch_actions->indexOf(log_button) == -1)
        launch_actions->addWidget(log_button);
    log_button->setVisible(has_log);
}

void LaunchProfilePage::show_selected_profile_log()
{
    log_button->setDown(false);
    log_button->clearFocus();
    log_button->update();
    const auto windows = logs_of(profile_button->profile_id());
    if (windows.empty())
        return;
    // Of several logs the newest is chosen. showNormal also restores a minimised window, which
    // raise alone would not do.
    windows.back()->showNormal();
    windows.back()->raise();
    windows.back()->activateWindow();
}

void LaunchProfilePage::show_profile_launch_log_view(std::string profile_id)
{
    const auto profile = app.profile_manager().get_profile(profile_id);
    if (!profile)
        return;
    const auto count = logs_of(profile_id).size();
    // One window opens without a question, and with none the loop below does nothing.
    if (count > 1 && !confirm(app.tr_text("Multiple log views (among {count} windows) are running for profile "
                                          "{profile}. Are you sure you want to open all log view?",
                                          {{"profile", profile->name}, {"count", count}}),
                              app.tr_text("Time out waiting for request for open window.")))
        return;
    // The list is built again rather than kept from the count, since windows may have been deleted
    // while the question was open. A true answer from confirm makes it certain that the page can
    // still be used here.
    for (auto* window : logs_of(profile_id))
        window->show();
}

void LaunchProfilePage::load_profiles()
{
    auto profiles = app.profile_manager().list_profiles();
    if (profiles.empty()) {
        profile_button->clear_profile(app.tr_text("No profiles available"));
        update_log_button();
    } else {
        const auto find = [&](const std::optional<std::string>& id) {
            return std::ranges::find_if(profiles, [&](const ProfileSummary& profile) { return profile.id == id; });
        };
        // Keeps the button's profile if it still exists, then tries the manager's current one,
        // then takes the first. With A, B and C listed, D on the button and B current, B is
        // selected.
        auto selected = find(profile_button->profile_id());
        if (selected == profiles.end())
            selected = find(app.profile_manager().get_current_profile_id());
        select_profile(selected == profiles.end() ? profiles.front() : *selected);
    }
    // The list is moved away only now, because selected points into it until select_profile has
    // returned.
    profile_popup->load_profiles(std::move(profiles));
}

void LaunchProfilePage::toggle_profile_popup()
{
    if (profile_popup->isVisible())
        profile_popup->hide();
    else
        profile_popup->open_at(profile_button);
    // Read back from the list itself, so the button shows what really happened rather than what
    // was asked for.
    profile_button->set_popup_open(profile_popup->isVisible());
}

void LaunchProfilePage::select_profile(const ProfileSummary& profile)
{
    // Has to come before update_log_button, which looks up the logs by the id that the button
    // holds.
    profile_button->set_profile(profile);
    update_log_button();
    profile_popup->hide();
    profile_button->set_popup_open(false);
}

void LaunchProfilePage::refresh_profile_button()
{
    profile_button->set_popup_open(false);
    profile_button->updateGeometry();
    profile_button->repaint();
}

} // namespace brackwood
