/*
 * Shows the Java runtimes already detected and installs a component chosen from a list loaded in
 * the background. The version document passed in decides the heading and the component selected at
 * first, and that component is offered even when the list fails to load. An installation locks the
 * controls, runs apart from the dialog and reports to the Downloads row itself; the dialog's own
 * handlers then unlock the controls and show the outcome.
 */
#include "pages/install/install_java_dialog.hpp"

#include "core_lib/qt/async.hpp"
#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/app.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/install/selected_value.hpp"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>

namespace brackwood {
namespace {

/// Only what the document says, without the default that a launch falls back on.
JavaRequirement stated_requirement(const Json& manifest)
{
    // Without a filled `javaVersion` object the requirement stays empty: the heading then names no
    // version, and the first component in the list is selected.
    return object_at(manifest, "javaVersion").empty() ? JavaRequirement() : JavaRequirement::of(manifest);
}

// Version parts that are absent are left out: component "example" with major version 17 and raw
// version "17.0.1" gives "Java 17 | example (17.0.1)", and with neither it gives "example".
QString label_of(const InstallableJavaRuntime& runtime)
{
    auto label = runtime.component;
    if (runtime.major_version)
        label = fmt::format("Java {} | {}", *runtime.major_version, label);
    if (!runtime.raw_version.value_or("").empty())
        label += fmt::format(" ({})", *runtime.raw_version);
    return to_qt(label);
}

/// Ends the row of the Downloads dialog itself, since the dialog that opened it may be gone by then.
JavaRuntime install_in_row(App& app, const std::string& component, const DownloadTask& task)
{
    auto& game = app.game_manager();
    auto& downloads = app.widget_manager().download_signal;
    try {
        auto runtime =
            game.java().install_runtime(component, {.progress_callback = task.callback,
                                                    .redownload_callback = game.game_file().redownload_callback()});
        Q_EMIT downloads.finished(task.task_id);
        return runtime;
    } catch (const std::exception& error) {
        // A worker told to stop leaves by this call's exception, so a stop is neither logged nor
        // shown as a failed installation.
        this_worker::throw_if_stopped();
        App::logger.exception(fmt::format("Unable to install Java runtime {}", component));
        Q_EMIT downloads.failed(task.task_id, to_qt(error.what()));
        // Passed on so that the error handler in `install_selected` can unlock the dialog too.
        throw;
    }
}

} // namespace

InstallJavaDialog::InstallJavaDialog(App& app, const Json& manifest, QWidget* parent)
    : QDialog(parent), requirement_label(plain_label({}, TextRole::Heading)), runtime_list(new QListWidget),
      component_dropdown(new QComboBox), status_label(plain_label(app.tr_text("Loading available Mojang runtimes..."))),
      install_button(primary_button(app.tr_text("Install"))), app_(app), requirement_(stated_requirement(manifest))
{
    setWindowTitle(app.tr_text("Install Java"));
    setMinimumWidth(480);
    requirement_label->setText(requirement_text());
    build_layout();
    connect(install_button, &QPushButton::clicked, this, [this] { guarded([this] { install_selected(); }); });

    // The detected runtimes are read on the spot, whereas the components arrive later, so the
    // dialog starts with an empty dropdown.
    refresh_runtime_list();
    load_components();
}

void InstallJavaDialog::build_layout()
{
    // An error can be as long as an address and its cause.
    status_label->setWordWrap(true);
    // The rows are for information only; what gets installed is chosen in the dropdown.
    runtime_list->setSelectionMode(QAbstractItemView::NoSelection);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(app_.tr_text("Close"));
    // Qt gives the Close button the reject role, so a click on it emits `rejected`.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    set_spacing(layout, metrics::SPACE_L, metrics::SPACE_S);
    layout->addWidget(requirement_label);
    layout->addSpacing(metrics::SPACE_XS);
    layout->addWidget(plain_label(app_.tr_text("Detected Java runtimes")));
    layout->addWidget(runtime_list, 1);
    layout->addSpacing(metrics::SPACE_XS);
    layout->addWidget(plain_label(app_.tr_text("Mojang runtime component")));
    layout->addWidget(component_dropdown);
    layout->addWidget(status_label);
    layout->addWidget(install_button);
    layout->addWidget(buttons);
}

QString InstallJavaDialog::requirement_text() const
{
    // Zero counts as unknown, just like an absent version. Otherwise major version 17 with an
    // empty component ends in "(component unknown)".
    if (requirement_.major_version.value_or(0) == 0)
        return app_.tr_text("Choose a Mojang Java runtime component to install.");
    return app_.tr_text("This version requires Java {version}.", {{"version", *requirement_.major_version}}) +
           to_qt(fmt::format(" ({})", requirement_.component.empty() ? "component unknown" : requirement_.component));
}

void InstallJavaDialog::refresh_runtime_list()
{
    // Runs again after an installation, so the old rows have to go first or they would appear
    // twice.
    runtime_list->clear();
    for (const auto& runtime : app_.game_manager().java().list_runtimes()) {
        runtime_list->addItem(to_qt(fmt::format("Java {} | {} | {}\n{}", runtime.major_version, runtime.source,
                                                runtime.valid ? "available" : "missing", runtime.executable)));
    }
}

void InstallJavaDialog::load_components()
{
    // Both outcomes lead to `show_components`. After an error it gets an empty list, to which it
    // can still add the required component.
    run_async(
        this, "java-components", [&java = app_.game_manager().java()] { return java.list_installable_runtimes(); },
        [this](std::vector<InstallableJavaRuntime> components) {
            show_components(std::move(components), app_.tr_text("Ready to install."));
        },
        [this](const std::exception_ptr& error) {
            show_components({}, app_.tr_text("Unable to load component list: {error}", {{"error", message_of(error)}}));
        });
}

// Fills the dropdown without clearing it, which relies on the single load started by the
// constructor.
void InstallJavaDialog::show_components(std::vector<InstallableJavaRuntime> components, const QString& status)
{
    std::ptrdiff_t current = 0;
    if (!requirement_.component.empty()) {
        auto required = std::ranges::find(components, requirement_.component, &InstallableJavaRuntime::component);
        // At this point `required` is the end, so the missing component is appended. The iterator
        // has to be taken from `insert`, since the insertion may move the elements and invalidate
        // the old one.
        if (required == components.end())
            required = components.insert(required, {.component = requirement_.component});
        // The document's major version replaces the listed one, so the label agrees with the
        // heading.
        if (requirement_.major_version)
            required->major_version = requirement_.major_version;
        // With three listed components, a required one in second place gives 1, and one that had
        // to be appended gives 3.
        current = required - components.begin();
    }

    // The label is only for display; the component's name travels as item data.
    for (const auto& component : components)
        component_dropdown->addItem(label_of(component), to_qt(component.component));
    component_dropdown->setCurrentIndex(static_cast<int>(current));
    // Disabled only if nothing was listed and the document named no component.
    install_button->setEnabled(!components.empty());
    status_label->setText(status);
}

void InstallJavaDialog::install_selected()
{
    const auto component = selected_value(component_dropdown);
    // The button is enabled before the components have arrived, when there is nothing to choose
    // yet.
    if (component.empty())
        return status_label->setText(app_.tr_text("Select a runtime component."));

    set_busy(true, app_.tr_text("Installing {component}...", {{"component", component}}));
    const auto task = app_.game_manager().manifest().create_download_progress_callback(
        to_std(app_.tr_text("Installing Java ({component})", {{"component", component}})));
    // The work captures the app by reference and copies the component and task, but not `this`,
    // because it may go on after the dialog is gone.
    run_async(
        this, "java-install", [&app = app_, component, task] { return install_in_row(app, component, task); },
        [this](const JavaRuntime& runtime) { installed(runtime); },
        [this](const std::exception_ptr& error) {
            set_busy(false, app_.tr_text("Installation failed: {error}", {{"error", message_of(error)}}));
        });
}

// Locks out a second installation from this dialog and a change of component. The Close button
// stays usable, so the dialog can be left during the work.
void InstallJavaDialog::set_busy(bool busy, const QString& status)
{
    install_button->setEnabled(!busy);
    component_dropdown->setEnabled(!busy);
    status_label->setText(status);
}

void InstallJavaDialog::installed(const JavaRuntime& runtime)
{
    set_busy(false, app_.tr_text("Java {version} installed successfully.", {{"version", runtime.major_version}}));
    refresh_runtime_list();
    // Sent last, so receivers find the controls unlocked and the new runtime list in place.
    Q_EMIT runtime_installed(runtime);
}

} // namespace brackwood
