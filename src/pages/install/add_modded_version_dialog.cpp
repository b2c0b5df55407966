/*
 * Installs a Fabric, Forge or NeoForge version without making a profile. The drop-downs form a
 * chain: the root manifest gives the types, a type gives the game versions, and a game version
 * together with a loader decides which builds are loaded. A change by the player enters the chain
 * through a signal, while code that refills a list does so silently and calls the next step
 * itself. Once an installation starts, installing_ blocks new loads and closing until success or
 * failure clears it.
 */
#include "pages/install/add_modded_version_dialog.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/app.hpp"
#include "manager/game/game_manager.hpp"
#include "pages/install/forge_profile_install_dialog.hpp"
#include "pages/install/loader_errors.hpp"
#include "pages/install/selected_value.hpp"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>

namespace brackwood {
namespace {

QComboBox* make_dropdown()
{
    auto* dropdown = new QComboBox;
    dropdown->setObjectName("Dropdown");
    return dropdown;
}

// Clearing a filled box moves its index to -1 and the first addItem moves it to 0, which would
// emit currentIndexChanged twice and start two loads. With signals blocked nothing follows by
// itself, so the caller must run the next step. Afterwards the first value is selected, or none if
// `values` is empty.
void fill_silently(QComboBox* dropdown, const std::vector<std::string>& values)
{
    const QSignalBlocker blocker(dropdown);
    dropdown->clear();
    for (const auto& value : values)
        dropdown->addItem(to_qt(value), to_qt(value));
}

} // namespace

AddModdedVersionDialog::AddModdedVersionDialog(App& app, QWidget* parent)
    : QDialog(parent), loader_dropdown(make_dropdown()), minecraft_type_dropdown(make_dropdown()),
      minecraft_version_dropdown(make_dropdown()), loader_version_dropdown(make_dropdown()),
      status_label(plain_label()), refresh_button(new QPushButton(app.tr_text("Refresh"))),
      cancel_button(new QPushButton(app.tr_text("Cancel"))), add_button(primary_button(app.tr_text("Add Version"))),
      app_(app), loads_(app, this)
{
    setWindowTitle(app.tr_text("Add Modded Version"));
    setMinimumWidth(480);
    // The data is the loader id that ends up in LoaderChoice and decides the install path; the
    // label only appears in messages.
    loader_dropdown->addItem(app.tr_text("Fabric"), "fabric");
    loader_dropdown->addItem("Forge", "forge");
    loader_dropdown->addItem("NeoForge", "neoforge");
    build_layout();

    using Self = AddModdedVersionDialog;
    // Connected after the loader entries are added, because the first addItem changes the index
    // and would ask for builds before there is a manifest.
    connect(minecraft_type_dropdown, &QComboBox::currentIndexChanged, this, &Self::update_minecraft_versions);
    connect(minecraft_version_dropdown, &QComboBox::currentIndexChanged, this, &Self::start_load_loader_versions);
    connect(loader_dropdown, &QComboBox::currentIndexChanged, this, &Self::start_load_loader_versions);
    connect(refresh_button, &QPushButton::clicked, this, &Self::load_versions);
    connect(cancel_button, &QPushButton::clicked, this, &Self::reject);
    connect(add_button, &QPushButton::clicked, this, &Self::install_selected_version);
    load_versions();
}

// Reads the window title for the heading, so the constructor must set the title first.
void AddModdedVersionDialog::build_layout()
{
    auto* title = plain_label(windowTitle(), TextRole::Title);
    title->setObjectName("dialogTitle");
    auto* description = plain_label(app_.tr_text("Install a mod-loader version without creating a profile."));
    description->setWordWrap(true);
    status_label->setWordWrap(true);
    add_button->setObjectName("saveProfileButton");

    auto* form = new QFormLayout;
    form->setVerticalSpacing(10);
    form->addRow(app_.tr_text("Mod loader"), loader_dropdown);
    form->addRow(app_.tr_text("Minecraft type"), minecraft_type_dropdown);
    form->addRow(app_.tr_text("Minecraft version"), minecraft_version_dropdown);
    form->addRow(app_.tr_text("Loader version"), loader_version_dropdown);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(metrics::SPACE_S);
    buttons->addWidget(refresh_button);
    buttons->addStretch();
    buttons->addWidget(cancel_button);
    buttons->addWidget(add_button);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(14);
    layout->addWidget(title);
    layout->addWidget(description);
    layout->addLayout(form);
    // The stretch gives spare height to the status text, which keeps the form and the buttons from
    // spreading apart.
    layout->addWidget(status_label, 1, Qt::AlignTop);
    layout->addLayout(buttons);
    add_button->setDefault(true);
}

// Whether Add is enabled depends on the builds in the list at this moment, so callers must fill or
// clear loader_version_dropdown before calling this.
void AddModdedVersionDialog::set_loading(bool loading, const QString& status)
{
    refresh_button->setEnabled(!loading);
    add_button->setEnabled(!loading && loader_version_dropdown->count() > 0);
    status_label->setText(status);
    // A dialog does not grow by itself when a label wraps.
    if (isVisible())
        resize(width(), std::max(height(), heightForWidth(width())));
}

void AddModdedVersionDialog::enable_dropdowns(bool enabled)
{
    for (auto* dropdown :
         {loader_dropdown, minecraft_type_dropdown, minecraft_version_dropdown, loader_version_dropdown})
        dropdown->setEnabled(enabled);
}

void AddModdedVersionDialog::load_versions()
{
    if (installing_)
        return;
    // A late answer for builds would append to the list and end the loading state while the
    // manifest is still on its way.
    loads_.cancel_builds();
    set_loading(true, app_.tr_text("Loading Minecraft versions..."));
    enable_dropdowns(false);
    // Failure arrives in two forms, an empty optional or an exception, and both end in
    // manifest_failed.
    loads_.load_root_manifest(
        [this](std::optional<Json> manifest) {
            if (manifest)
                manifest_loaded(std::move(*manifest));
            else
                manifest_failed("Unable to load the Minecraft version manifest.");
        },
        [this](const std::exception_ptr& error) { manifest_failed(describe_loader_error(error, app_)); });
}

// The type and version lists stay disabled as load_versions left them. Refresh becomes available
// again through set_loading, and is the way to retry.
void AddModdedVersionDialog::manifest_failed(const QString& error)
{
    loader_dropdown->setEnabled(true);
    set_loading(false, app_.tr_text("Unable to load versions: {error}", {{"error", error}}));
}

void AddModdedVersionDialog::manifest_loaded(Json manifest)
{
    loader_dropdown->setEnabled(true);
    // Kept as a member because each later change of type reads its version ids from here without
    // another download.
    root_manifest_ = std::move(manifest);
    std::vector<std::string> types;
    try {
        types = version_types_of(root_manifest_);
    } catch (const std::exception&) {
        const auto error = describe_loader_error(std::current_exception(), app_);
        return set_loading(false, app_.tr_text("Unable to read version types: {error}", {{"error", error}}));
    }

    // Puts "release" first so that it becomes the default selection, while the others keep their
    // order: snapshot, release, old_beta becomes release, snapshot, old_beta.
    std::ranges::stable_partition(types, [](const std::string& type) { return type == "release"; });
    fill_silently(minecraft_type_dropdown, types);
    enable_dropdowns(true);
    // The silent fill emitted no signal, so the chain is continued by hand.
    update_minecraft_versions();
}

// Runs both when the player changes the type and directly after a manifest load. The builds are
// requested once, by the explicit call, since filling the version list emits nothing.
void AddModdedVersionDialog::update_minecraft_versions()
{
    fill_silently(minecraft_version_dropdown, version_ids_of(root_manifest_, selected_value(minecraft_type_dropdown)));
    start_load_loader_versions();
}

void AddModdedVersionDialog::start_load_loader_versions()
{
    if (installing_)
        return;
    // Drops the request for the previous selection, so that its builds cannot land in the list of
    // the new one. The list is cleared before set_loading, which counts its entries.
    loads_.cancel_builds();
    loader_version_dropdown->clear();
    loader_version_dropdown->setEnabled(false);

    // The label is captured for the error text, which thus names the loader that was asked for.
    const auto loader = loader_dropdown->currentText();
    const auto version = selected_value(minecraft_version_dropdown);
    // The selection is empty when the type has no versions. Nothing is requested then, and Refresh
    // stays usable.
    if (version.empty())
        return set_loading(false, app_.tr_text("No Minecraft version is available for this type."));

    set_loading(true,
                app_.tr_text("Loading {loader} versions for {version}...", {{"loader", loader}, {"version", version}}));
    loads_.load_builds(
        selected_value(loader_dropdown), version,
        [this](const std::vector<LoaderBuild>& builds) { loader_versions_loaded(builds); },
        [this, loader](const std::exception_ptr& error) {
            set_loading(false, app_.tr_text("Unable to load {loader} versions: {error}",
                                            {{"loader", loader}, {"error", describe_loader_error(error, app_)}}));
        });
}

void AddModdedVersionDialog::loader_versions_loaded(const std::vector<LoaderBuild>& builds)
{
    // The mark belongs to the label only: a stable build 1.2.3 shows "1.2.3 (stable)" but carries
    // "1.2.3", which is what gets installed. No slot follows this list, so it can be filled
    // without blocking signals.
    for (const auto& build : builds)
        loader_version_dropdown->addItem(to_qt(build.version + (build.stable ? " (stable)" : "")),
                                         to_qt(build.version));
    loader_version_dropdown->setEnabled(true);
    set_loading(false, app_.tr_text("Select a loader version to continue."));
}

void AddModdedVersionDialog::install_selected_version()
{
    if (installing_)
        return;
    const LoaderChoice choice{selected_value(loader_dropdown), selected_value(minecraft_version_dropdown),
                              selected_value(loader_version_dropdown)};
    if (choice.minecraft_version.empty() || loader_version_dropdown->count() == 0)
        return status_label->setText(app_.tr_text("Select a Minecraft and loader version."));
    // Both refusals come before installing_ is set, so the dialog remains usable and the player
    // can choose again.
    if (!is_plain_name(choice.loader_version))
        return status_label->setText(app_.tr_text("The selected loader version is invalid."));

    // From here on, version_installed or installation_failed must run, as nothing else clears the
    // flag or enables Cancel again.
    installing_ = true;
    cancel_button->setEnabled(false);
    set_loading(true, app_.tr_text("Installing {loader}...", {{"loader", loader_dropdown->currentText()}}));
    enable_dropdowns(false);
    // Every loader other than Fabric goes to the Forge installer, so a new entry in the drop-down
    // that is not Forge-like needs its own branch here.
    if (choice.loader_name == "fabric")
        install_fabric(choice);
    else
        install_forge_like(choice);
}

void AddModdedVersionDialog::install_fabric(const LoaderChoice& choice)
{
    // The worker holds a reference to the manifest manager and its own copy of the choice, and
    // touches no widget. Its result comes back as the id of the stored version.
    run_async(
        this, "fabric-install",
        [&manifests = app_.game_manager().manifest(), choice] { return store_loader_version(manifests, choice); },
        [this](const StoredVersion& version) { version_installed(to_qt(version.id)); },
        [this](const std::exception_ptr& error) { installation_failed(describe_loader_error(error, app_)); });
}

void AddModdedVersionDialog::install_forge_like(const LoaderChoice& choice)
{
    // With std::nullopt in place of profile data, the installer is asked for the version alone.
    auto* installer = new ForgeProfileInstallDialog(app_, choice, std::nullopt, this);
    // Only failure is handled here; success is taken from version_installed, which also brings the
    // id.
    connect(installer, &ForgeProfileInstallDialog::completed, this, [this](bool success) {
        if (!success)
            installation_failed(app_.tr_text("Installation failed. Select a version to try again."));
    });
    connect(installer, &ForgeProfileInstallDialog::version_installed, this, [this, installer](const QString& id) {
        // Closes the installer first, since this dialog is its parent and is about to close as
        // well.
        installer->accept();
        version_installed(id);
    });
    installer->open_and_start();
}

void AddModdedVersionDialog::version_installed(const QString& version_id)
{
    // Cleared before the signal goes out, so a slot that calls back into this dialog finds it
    // idle.
    installing_ = false;
    cancel_button->setEnabled(true);
    status_label->setText(app_.tr_text("Added version {version_id}.", {{"version_id", version_id}}));

    // A slot of version_created may delete this dialog, so accept() is called only if it still
    // exists.
    const QPointer self(this);
    Q_EMIT version_created(version_id);
    if (self)
        accept();
}

// The builds list survived the attempt, so set_loading enables Add again and the same choice can
// be retried at once.
void AddModdedVersionDialog::installation_failed(const QString& error)
{
    installing_ = false;
    cancel_button->setEnabled(true);
    enable_dropdowns(true);
    set_loading(false, app_.tr_text("Unable to add version: {error}", {{"error", error}}));
}

// Cancel and the Escape key both arrive here. Disabling the Cancel button does not stop Escape,
// hence the test of the flag.
void AddModdedVersionDialog::reject()
{
    if (!installing_)
        QDialog::reject();
}

// Covers closing through the window frame. Together with reject() it keeps the dialog open until
// the installation has reported back.
void AddModdedVersionDialog::closeEvent(QCloseEvent* event)
{
    if (installing_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace brackwood
