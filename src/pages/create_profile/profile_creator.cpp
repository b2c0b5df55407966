/*
 * Turns a chosen version into a profile in two stages: the version's document is first fetched or
 * stored by a worker, then the profile is added and the outcome shown in a box. Vanilla and
 * Fabric-like requests share one path, which brackets the work with the busy signal and sends
 * failures to a single reporter. Forge-like loaders take another path: an installation dialog
 * receives the choice together with the profile data, and this code only follows its completion. A
 * modded request without a loader version is refused before any work starts.
 */
#include "pages/create_profile/profile_creator.hpp"

#include "core_lib/game/mod/rules.hpp"
#include "core_lib/qt/async.hpp"
#include "manager/app.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/install/loader_errors.hpp"

namespace brackwood {
namespace {

using Kind = LoaderVersionError::Kind;

// Read with at() inside a catch handler, and handlers beside it do not see what it throws. A Kind
// that reaches report_failure without an entry here would therefore escape as std::out_of_range.
const std::map<Kind, const char*> REFUSAL_TEXTS{
    {Kind::NoGameDocument, tr_key("Unable to create profile due to vanilla manifest fetch failure.")},
    {Kind::NoLoaderDocument, tr_key("Unable to create profile due to mod loader manifest fetch failure.")},
    {Kind::WrongId, tr_key("Unable to create profile. Exising loader version ID mismatch.")},
    {Kind::WrongParent, tr_key("Unable to create profile. Inherits version is mismatched as expected.")},
};

// Both members are translation keys, which tr_text resolves only when a box is shown.
struct LoaderTexts {
    const char* no_build;
    const char* success;
};

// Needs an entry for each loader that create_modded does not find in FORGE_LIKE_LOADERS, because
// create_fabric_like looks the name up with at().
const std::map<std::string, LoaderTexts> FABRIC_LIKE_TEXTS{
    {"fabric",
     {tr_key("Selected a fabric loader version before creating profile."),
      tr_key("Profile {profile_id} with fabric loader successfully created.")}},
    {"quilt",
     {tr_key("Selected a quilt loader version before creating profile."),
      tr_key("Profile {profile_id} with quilt loader successfully created.")}},
};

WidgetSignal& boxes(const App& app)
{
    return app.widget_manager().signal;
}

} // namespace

// `work` runs on the worker and gets nothing but the manifest manager, so it must not touch
// widgets. `on_done` receives its result and may throw.
template <typename Work, typename OnDone>
void ProfileCreator::prepare_version(Work work, OnDone on_done)
{
    Q_EMIT busy_changed(true);
    // The capture initialiser runs here, before the worker starts, so the worker never goes
    // through app_ itself.
    run_async(
        this, "profile-version", [&manifests = app_.game_manager().manifest(), work] { return work(manifests); },
        [this, on_done](const auto& result) {
            // Ends the busy state before on_done runs, so an exception there cannot leave
            // listeners busy.
            Q_EMIT busy_changed(false);
            // The error callback below covers what the work throws; this block gives exceptions
            // from on_done the same report.
            try {
                on_done(result);
            } catch (const std::exception&) {
                report_failure(std::current_exception());
            }
        },
        [this](const std::exception_ptr& error) {
            Q_EMIT busy_changed(false);
            report_failure(error);
        });
}

void ProfileCreator::create_vanilla(const NewProfile& profile, const std::string& version,
                                    const std::string& fallback_type)
{
    // Captures copies, because the caller's references may be gone by the time the document
    // arrives.
    const auto on_document = [this, profile, fallback_type](const std::optional<Json>& document) {
        if (!document) {
            Q_EMIT boxes(app_).show_warning_message(
                app_.tr_text("Unable to create profile due to manifest fetch failure."));
        } else if (const auto id = text_at(*document, "id")) {
            // The document's own type wins. Without one, a fallback of "release" gives "release",
            // and an empty fallback gives "custom".
            const auto type = text_at(*document, "type").value_or(fallback_type.empty() ? "custom" : fallback_type);
            add_profile(profile, {*id, type}, tr_key("Profile {profile_id} successfully created."));
        } else {
            Q_EMIT boxes(app_).show_error_message(
                app_.tr_text("Unable to create profile due to version ID is missing in manifest."));
        }
    };
    prepare_version([version](ManifestManager& manifests) { return manifests.get_cached_version_manifest(version); },
                    on_document);
}

void ProfileCreator::create_modded(const NewProfile& profile, const LoaderChoice& choice)
{
    if (is_one_of(choice.loader_name, FORGE_LIKE_LOADERS))
        create_forge_like(profile, choice);
    else
        create_fabric_like(profile, choice);
}

void ProfileCreator::create_fabric_like(const NewProfile& profile, const LoaderChoice& choice)
{
    const auto texts = FABRIC_LIKE_TEXTS.at(choice.loader_name);
    // Checked before prepare_version, so a refusal emits no busy signal.
    if (choice.loader_version.empty()) {
        Q_EMIT boxes(app_).show_warning_message(app_.tr_text(texts.no_build));
        return;
    }
    prepare_version(
        [choice](ManifestManager& manifests) { return store_loader_version(manifests, choice); },
        [this, profile, texts](const StoredVersion& version) { add_profile(profile, version, texts.success); });
}

void ProfileCreator::create_forge_like(const NewProfile& profile, const LoaderChoice& choice)
{
    if (choice.loader_version.empty()) {
        Q_EMIT boxes(app_).show_warning_message(app_.tr_text("Select a {loader} version before creating a profile.",
                                                             {{"loader", loader_display_name(choice.loader_name)}}));
        return;
    }
    // One installation runs at a time: a second request brings the running dialog to the front and
    // drops the new choice. The QPointer turns null once the dialog is deleted, hence the test
    // before the call.
    if (forge_install_dialog_ && forge_install_dialog_->is_running()) {
        forge_install_dialog_->raise();
        forge_install_dialog_->activateWindow();
        return;
    }

    forge_install_dialog_ = new ForgeProfileInstallDialog(app_, choice, profile, dialog_parent_);
    // The success flag of the signal is ignored, since the busy state ends after a failure too.
    connect(forge_install_dialog_, &ForgeProfileInstallDialog::completed, this, [this] { Q_EMIT busy_changed(false); });
    forge_install_dialog_->open_and_start();
    Q_EMIT busy_changed(true);
}

void ProfileCreator::add_profile(const NewProfile& profile, const StoredVersion& version, const char* success_text)
{
    // The profile manager tells the player itself when it refuses.
    auto& profiles = app_.profile_manager();
    const auto id = profiles.create_profile(
        {.name = profile.name, .version_id = version.id, .version_type = version.type, .game_dir = profile.game_dir});
    // The switch is attempted only if the profile was created and asks for it. The success box
    // needs each attempted step to succeed, so a refused switch leaves the new profile in place
    // without that box.
    if (id && (!profile.switch_to_current || profiles.set_current_profile(id)))
        Q_EMIT boxes(app_).show_info_message(app_.tr_text(success_text, {{"profile_id", *id}}));
}

void ProfileCreator::report_failure(const std::exception_ptr& error)
{
    // Rethrowing is how the stored exception gets sorted by type. A loader refusal has a fixed
    // text and is not logged; anything else is logged and shown with its own message.
    try {
        std::rethrow_exception(error);
    } catch (const LoaderVersionError& refusal) {
        Q_EMIT boxes(app_).show_error_message(app_.tr_text(REFUSAL_TEXTS.at(refusal.kind)));
    } catch (...) {
        App::logger.exception("Unable to create profile", error);
        Q_EMIT boxes(app_).show_error_message(
            app_.tr_text("Unable to create profile: {error}", {{"error", user_message_of(error)}}));
    }
}

} // namespace brackwood
