/*
 * Runs one loader installation in the background and shows its stages, item progress and outcome
 * in a window-modal dialog. The callbacks given to the installer post their news through a
 * `GuiChannel`, and the handlers here turn it into widget changes. `running_` is the gate they
 * share: it is true from construction, `finish` clears it, and from then on late stages, progress
 * and results are ignored. Success and failure both end in `finish`, which makes the dialog
 * closable and emits `completed`. When a profile was requested, it is created between the
 * installer's answer and that end.
 */
#include "pages/install/forge_profile_install_dialog.hpp"

#include "core_lib/qt/async.hpp"
#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/app.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/profiles/profile_manager.hpp"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include <cmath>

namespace brackwood {
namespace {

// These serve both as keys of the table below and as stages reported by the dialog itself; sharing
// the constant keeps the lookup in `stage_text` from missing them.
constexpr const char* SAVING_STAGE = "saving the loader manifest";
constexpr const char* PROFILE_STAGE = "creating the profile";

} // namespace

// Stands outside the unnamed namespaces because the header declares it `extern`. A new stage needs
// the count raised there as well as here; a count above the number of rows would leave entries
// with an empty key and a null text. The texts are translated only when `stage_text` looks them
// up.
const std::array<std::pair<std::string_view, const char*>, 12> INSTALL_STAGES{{
    {"validating installation request", tr_key("Validating installation request...")},
    {"loading the vanilla manifest", tr_key("Loading Minecraft version information...")},
    {"preparing the installer", tr_key("Downloading and preparing the loader installer...")},
    {"preparing Java runtime", tr_key("Preparing the required Java runtime...")},
    {"downloading the Minecraft client", tr_key("Checking and downloading the Minecraft client...")},
    {"copying embedded artifacts", tr_key("Installing bundled libraries...")},
    {"downloading installer dependencies", tr_key("Downloading required libraries...")},
    {"running installer processors", tr_key("Applying loader patches...")},
    {"verifying installed artifacts", tr_key("Verifying the installed files...")},
    {"cleaning installer workspace", tr_key("Cleaning up temporary installer files...")},
    {SAVING_STAGE, tr_key("Saving the installed version...")},
    {PROFILE_STAGE, tr_key("Creating the launch profile...")},
}};

namespace {

// The loader's own document goes first: if its manifest has no filled `type` but the vanilla one
// says "release", the result is "release". With neither, it is "custom".
std::string version_type_of(const InstalledVersion& version)
{
    for (const auto* document : {&version.manifest, &version.vanilla}) {
        if (const auto type = filled_text_at(*document, "type"))
            return *type;
    }
    return "custom";
}

} // namespace

// The header declares the widgets before `app_`, so they are initialised first and have to use the
// parameter `app`; the member is not bound yet.
ForgeProfileInstallDialog::ForgeProfileInstallDialog(App& app, LoaderChoice choice, std::optional<NewProfile> profile,
                                                     QWidget* parent)
    : QDialog(parent), summary_label(plain_label({}, TextRole::Heading)),
      status_label(plain_label(app.tr_text("Waiting to start installation..."))),
      item_label(plain_label({}, TextRole::Muted)), progress_bar(new QProgressBar),
      details_label(plain_label(app.tr_text("Installation details"))), details(new QPlainTextEdit),
      close_button(primary_button(app.tr_text("Close"))), app_(app), choice_(std::move(choice)),
      profile_(std::move(profile))
{
    const auto* loader = choice_.loader_name == "neoforge" ? "NeoForge" : "Forge";
    setWindowTitle(app.tr_text("Install {loader}", {{"loader", loader}}));
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(600);

    summary_label->setText(app.tr_text("Installing {loader} {loader_version} for Minecraft {minecraft_version}",
                                       {{"loader", loader},
                                        {"loader_version", choice_.loader_version},
                                        {"minecraft_version", choice_.minecraft_version}}));
    progress_bar->setFormat(app.tr_text("Stage progress: %p%"));
    // A range of 0 to 0 makes Qt show a busy bar without a percentage, which fits until the first
    // progress arrives.
    progress_bar->setRange(0, 0);
    details->setReadOnly(true);
    details->setMinimumHeight(180);
    close_button->setEnabled(false);
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    build_layout();
}

void ForgeProfileInstallDialog::build_layout()
{
    // Adding the widgets to a layout installed on the dialog makes them its children, so the
    // dialog deletes them.
    auto* layout = new QVBoxLayout(this);
    set_spacing(layout, metrics::SPACE_L, metrics::SPACE_S);
    for (auto* label : {summary_label, status_label, item_label}) {
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addWidget(progress_bar);
    layout->addSpacing(metrics::SPACE_XS);
    layout->addWidget(details_label);
    layout->addWidget(details, 1);
    layout->addWidget(close_button, 0, Qt::AlignRight);
}

void ForgeProfileInstallDialog::open_and_start()
{
    // Not while it runs: closed by the program, it must live on to tell its opener how the installation ended.
    delete_when_closed_ = true;
    open();
    // Waits for the event loop, so this method returns before the installation begins. With `this`
    // as context, Qt drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, this, &ForgeProfileInstallDialog::start);
}

void ForgeProfileInstallDialog::start()
{
    // `exchange` sets the flag and returns its old value: false on the first call, true on later
    // ones. It is not reset after a failure, so another attempt needs a new dialog.
    if (std::exchange(started_, true))
        return;

    // The posted lambdas run later, so they capture by copy: references to the callback's name,
    // stage or report could dangle by then.
    const GuiChannel channel(this);
    const InstallCallbacks callbacks{
        .progress_callback = throttle_progress([channel, this](const std::string& name, double percent) {
            channel.post([=, this] { progress_changed(name, percent); });
        }),
        .status_callback = [channel,
                            this](const std::string& stage) { channel.post([=, this] { stage_changed(stage); }); },
        .error_callback = [channel,
                           this](const std::string& stage,
                                 const std::string& report) { channel.post([=, this] { failed(stage, report); }); }};

    // The game file is looked up before the work begins, and the choice and callbacks are copied
    // into it, so the installer call reads no member of the dialog from another thread.
    run_async(
        channel, "loader-install",
        [&files = app_.game_manager().game_file(), choice = choice_, callbacks] {
            return files.install_forge_like_version(choice.loader_name, choice.minecraft_version, choice.loader_version,
                                                    callbacks);
        },
        [this](const std::optional<InstalledVersion>& version) {
            // A plugin's installer may answer with documents that hold nothing.
            if (version && !version->vanilla.empty() && !version->manifest.empty())
                installed(*version);
            else
                failed({}, to_std(app_.tr_text("The installer did not return an installed version.")));
        },
        [this](const std::exception_ptr& error) {
            // If the installer's `error_callback` has already ended the run, `failed` ignores this
            // second report, and the one that names a stage stays on screen.
            App::logger.exception("Loader installation failed", error);
            failed({}, error_report(error));
        });
}

QString ForgeProfileInstallDialog::stage_text(const std::string& stage) const
{
    const auto known =
        std::ranges::find(INSTALL_STAGES, std::string_view(stage), &decltype(INSTALL_STAGES)::value_type::first);
    return app_.tr_text(known == INSTALL_STAGES.end() ? to_qt(stage) : known->second);
}

void ForgeProfileInstallDialog::announce(const QString& text)
{
    status_label->setText(text);
    details->appendPlainText(text);
}

void ForgeProfileInstallDialog::stage_changed(const std::string& stage)
{
    if (!running_)
        return;
    announce(stage_text(stage));
    // The previous item belongs to the previous stage, and the new stage has no percentage until
    // it reports one.
    item_label->clear();
    progress_bar->setRange(0, 0);
}

void ForgeProfileInstallDialog::progress_changed(const std::string& name, double percent)
{
    // NaN would pass through `clamp` and give `lrint` no defined result, so a percentage that is
    // not finite drops the whole update, item name included.
    if (!running_ || !std::isfinite(percent))
        return;
    item_label->setText(app_.tr_text("Current item: {item}", {{"item", name}}));
    progress_bar->setRange(0, 100);
    // Clamps first, then rounds: -3 gives 0, 41.6 gives 42 and 130 gives 100.
    progress_bar->setValue(static_cast<int>(std::lrint(std::clamp(percent, 0.0, 100.0))));
}

void ForgeProfileInstallDialog::installed(const InstalledVersion& version)
{
    if (!running_)
        return;

    // `show_success` emits `completed`, and a receiver may destroy the dialog. The pointer then
    // turns null, which keeps the last signal from being sent by a dead object.
    const QPointer self(this);
    const auto version_id = text_at(version.manifest, "id").value_or("");
    try {
        if (version_id.empty())
            throw LoaderInstallError(to_std(app_.tr_text("The installed version has no version ID.")));
        if (profile_) {
            const auto id = create_profile(version_id, version);
            return show_success(app_.tr_text("Profile {profile_id} successfully created.", {{"profile_id", id}}));
        }
    } catch (const std::exception&) {
        App::logger.exception("Unable to create profile after loader installation");
        // Errors from `create_profile` and an empty version ID both arrive here. Without a
        // requested profile, the stage named is the saving of the version.
        return failed(profile_ ? PROFILE_STAGE : SAVING_STAGE, error_report());
    }

    show_success(app_.tr_text("Added version {version_id}.", {{"version_id", version_id}}));
    if (self)
        Q_EMIT version_installed(to_qt(version_id));
}

std::string ForgeProfileInstallDialog::create_profile(const std::string& version_id, const InstalledVersion& version)
{
    // Works only while `running_` is still true, so the profile has to be created before
    // `show_success`.
    stage_changed(PROFILE_STAGE);
    auto& profiles = app_.profile_manager();
    const auto id = profiles.create_profile({.name = profile_->name,
                                             .version_id = version_id,
                                             .version_type = version_type_of(version),
                                             .game_dir = profile_->game_dir});
    if (!id)
        throw ProfileException(to_std(app_.tr_text("The loader was installed, but the profile could not be created.")));
    // Creation comes before selection, so a failure here still leaves the new profile in place.
    // `installed` turns the exception into a failed run.
    if (profile_->switch_to_current && !profiles.set_current_profile(id))
        throw ProfileException(to_std(app_.tr_text("The profile was created, but could not be selected.")));
    return *id;
}

void ForgeProfileInstallDialog::failed(const std::string& stage, const std::string& report)
{
    if (!running_)
        return;
    // An empty stage means that the caller knows only the error, so the text names no step.
    announce(stage.empty() ? app_.tr_text("Installation failed. See the details below.")
                           : app_.tr_text("Installation failed while: {stage}", {{"stage", stage_text(stage)}}));
    set_text_role(status_label, TextRole::Error);
    details->appendPlainText(to_qt(report));
    // Ends the busy display, which would otherwise keep moving after a failure.
    progress_bar->setRange(0, 100);
    finish(false);
}

void ForgeProfileInstallDialog::show_success(const QString& text)
{
    announce(text);
    item_label->clear();
    progress_bar->setRange(0, 100);
    progress_bar->setValue(100);
    finish(true);
}

void ForgeProfileInstallDialog::finish(bool success)
{
    // Cleared before anything else, since `accept`, `reject` and `closeEvent` all test it and a
    // receiver of `completed` may close the dialog at once.
    running_ = false;
    close_button->setEnabled(true);
    close_button->setFocus();
    if (delete_when_closed_) {
        // Set only now, so that closing during the run merely hides the dialog. If it is hidden
        // already, no later close would trigger the deletion, hence `deleteLater`, which also lets
        // the signal below and the callers finish first.
        setAttribute(Qt::WA_DeleteOnClose);
        if (isHidden())
            deleteLater();
    }
    Q_EMIT completed(success);
}

void ForgeProfileInstallDialog::accept()
{
    if (!running_)
        QDialog::accept();
}

void ForgeProfileInstallDialog::reject()
{
    // Escape leads here, as does the base class's `closeEvent`.
    if (!running_)
        QDialog::reject();
}

// The base handler calls `reject` and ignores the event if the dialog stays visible. During a run
// `reject` does nothing, so even a close by the program would be refused; that case is therefore
// decided here. A spontaneous event comes from the window system and is ignored, while one from
// `close()` is accepted.
void ForgeProfileInstallDialog::closeEvent(QCloseEvent* event)
{
    // The player cannot dismiss a running installation, but it must not veto the launcher's own quitting, nor a plugin.
    // Closed, it still follows the installation to its end.
    if (running_)
        event->setAccepted(!event->spontaneous());
    else
        QDialog::closeEvent(event);
}

} // namespace brackwood
