// The staged installation of a Forge or NeoForge build.

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/temporary_folder.hpp"
#include "core_lib/game/mod/install_libraries.hpp"
#include "core_lib/game/mod/install_processors.hpp"
#include "core_lib/game/mod/install_receipt.hpp"
#include "core_lib/game/mod/mod_core.hpp"
#include "core_lib/game/version_info.hpp"
#include "manager/game/game_file_manager.hpp"
#include "manager/game/game_layout.hpp"
#include "manager/game/java_manager.hpp"
#include "manager/game/manifest_manager.hpp"
#include "manager/game/player.hpp"
#include "manager/game/version_document.hpp"

namespace brackwood {

using forge_like::LoaderInstallPlan;

namespace {

constexpr std::string_view WORKSPACE_PREFIX = "forge-install-";

} // namespace

/// One installation. The version's document is written last, so that a failure leaves no version to be launched.
class GameFileManager::Installation {
public:
    // Keeps its own copy of the callbacks, since `validate_request` may add a progress callback
    // that the caller did not give.
    Installation(GameFileManager& manager, std::string loader_name, std::string minecraft_version,
                 std::string loader_version, InstallCallbacks callbacks)
        : manager_(manager), app_(manager.app_), manifests_(manager.manifests_), loader_name_(std::move(loader_name)),
          minecraft_version_(std::move(minecraft_version)), loader_version_(std::move(loader_version)),
          callbacks_(std::move(callbacks))
    {}

    // Serves one call for each object, as the vanilla manifest is moved out at the end. The order
    // is fixed: `load_vanilla` fills `vanilla_` and `layout_`, which the later stages read, and
    // `save` runs only once the installer's stages have all passed.
    InstalledVersion run()
    {
        validate_request();
        load_vanilla();
        auto manifest = save(run_installer());
        if (task_id_)
            Q_EMIT downloads(app_).finished(*task_id_);
        return {std::move(vanilla_), std::move(manifest)};
    }

    // Meant for after `run` has thrown. `stage_` then still names the stage that was under way, so
    // an error from `verify` reads "while verifying installed artifacts".
    void report(const std::exception& error) const
    {
        const auto message = fmt::format("Unable to install {} {} for Minecraft {} while {}:\n{}", loader_name_,
                                         loader_version_, minecraft_version_, stage_, error.what());
        app_.logger.exception(message);
        if (task_id_)
            Q_EMIT downloads(app_).failed(*task_id_, to_qt(message));
        // A caller with an error callback does the telling itself. Without one, the player is
        // shown the message here.
        if (callbacks_.error_callback)
            callbacks_.error_callback(stage_, error_report());
        else
            show_error(app_, message);
    }

private:
    /// Answers the loader's document. The workspace goes however this ends.
    Json run_installer()
    {
        enter("preparing the installer");
        // In the launcher's own folder, where the next installation clears what a killed one left.
        const auto workspaces = app_.temp_dir() / "installers";
        // Done before this run's own folder is made, so the clearing never meets it.
        remove_abandoned(workspaces);
        // Has to live until the function returns, because the plan is prepared in this folder and
        // the stages below work from that plan.
        const TemporaryFolder workspace(WORKSPACE_PREFIX, workspaces);
        auto plan = prepare(workspace.path());
        // Java comes before the downloads, so that a failure to get it ends the run before the
        // client and the dependencies are fetched.
        const auto java = prepare_java(plan);
        download_client();
        enter("copying embedded artifacts");
        forge_like::copy_embedded_artifacts(plan, layout_.libraries_dir());
        download_dependencies(plan);
        run_processors(plan, java);
        verify(plan);
        // Set before `save`, so that the loader's name is stored on the disk with the document.
        plan.version_manifest["loader"] = loader_name_;
        enter("cleaning installer workspace");
        return std::move(plan.version_manifest);
    }

    // Begins each stage. A stopped worker is noticed here, before the next stage starts. The name
    // is set before the callback is told, so an error in the callback is already reported under
    // the new stage.
    void enter(const char* stage)
    {
        this_worker::throw_if_stopped();
        stage_ = stage;
        if (callbacks_.status_callback)
            callbacks_.status_callback(stage_);
    }

    void validate_request()
    {
        enter("validating installation request");
        // The checks come before the Downloads row is opened, so a refused request leaves no row
        // behind.
        if (!is_one_of(loader_name_, FORGE_LIKE_LOADERS))
            throw LoaderInstallError("Unsupported loader: " + loader_name_);
        if (!validate_minecraft_version(minecraft_version_))
            throw LoaderInstallError("Invalid Minecraft version: " + minecraft_version_);
        // A caller that shows progress itself gets no row. `task_id_` then stays empty, which is
        // how `run` and `report` know that there is none to close.
        if (callbacks_.progress_callback)
            return;
        auto row = manifests_.create_download_progress_callback(
            fmt::format("Installing {} {}", loader_name_, loader_version_));
        callbacks_.progress_callback = std::move(row.callback);
        task_id_ = row.task_id;
    }

    void load_vanilla()
    {
        enter("loading the vanilla manifest");
        auto vanilla = manifests_.get_cached_version_manifest(minecraft_version_);
        if (!vanilla)
            throw LoaderInstallError("Unable to load the vanilla manifest.");
        vanilla_ = std::move(*vanilla);
        // Made absolute, so that the paths given to the processors do not depend on a working
        // directory. `weakly_canonical` also accepts a path whose last parts do not exist yet.
        layout_.root = fs::weakly_canonical(fs::absolute(app_.game_dir()));
    }

    LoaderInstallPlan prepare(const fs::path& workspace) const
    {
        auto plan = forge_like::prepare_installer(
            loader_name_, loader_version_, workspace,
            {.minecraft_version = minecraft_version_, .progress_callback = callbacks_.progress_callback});
        // The id comes from the installer's own document and later decides where `save` writes, so
        // it is checked before the plan is used for anything. For Minecraft 1.20.1, a document
        // that inherits from 1.19 is refused, and so is one whose own id is 1.20.1.
        const auto id = plan.version_id();
        if (!validate_minecraft_version(id))
            throw LoaderInstallError("Invalid loader version ID: " + display_text(member(plan.version_manifest, "id")));
        validate_version_manifest(plan.version_manifest, id);
        // With the vanilla version's own id, the loader's document would replace that version's.
        if (parent_of(plan.version_manifest) != minecraft_version_ || id == minecraft_version_)
            throw LoaderInstallError("Loader manifest does not inherit from the expected Minecraft version.");
        return plan;
    }

    JavaRuntime prepare_java(const LoaderInstallPlan& plan)
    {
        enter("preparing Java runtime");
        // The runtime is chosen for the loader's document merged with the vanilla one, not for the
        // vanilla one alone. It later runs the processors.
        return manager_.java_.ensure_runtime(merge_manifest(vanilla_, plan.version_manifest), true,
                                             {callbacks_.progress_callback, manager_.redownload_callback()});
    }

    void download_client()
    {
        enter("downloading the Minecraft client");
        const auto jar = layout_.client_jar(minecraft_version_);
        const bool verify_hash = manager_.verify_download_hash();
        // With hash checking off, a jar that exists is enough. With it on, a jar that fails the
        // check is downloaded again, like a missing one.
        if (is_file(jar) && (!verify_hash || check_core_file_exists_and_verify(vanilla_, jar)))
            return;
        download_core_file(vanilla_, jar,
                           {.progress_callback = callbacks_.progress_callback, .verify_hash = verify_hash});
    }

    void download_dependencies(const LoaderInstallPlan& plan)
    {
        enter("downloading installer dependencies");
        const bool verify_hash = manager_.verify_download_hash();
        const auto batch =
            download_multiple_files(forge_like::collect_install_dependencies(plan, layout_.libraries_dir()),
                                    {.progress_callback = callbacks_.progress_callback, .verify_hash = verify_hash});
        if (batch.fails.empty())
            return;
        // Failed files get one more pass. If 2 of 40 fail and this pass brings only one of them,
        // the other is left in `still_failing` and the installation ends.
        const auto [complete, still_failing] = manager_.redownload_files(batch.fails, verify_hash);
        if (!complete || !still_failing.empty())
            throw LoaderInstallError("Unable to download installer dependencies.");
    }

    void run_processors(LoaderInstallPlan& plan, const JavaRuntime& java)
    {
        enter("running installer processors");
        // The client jar has to be in place by now: this is the same path that `download_client`
        // filled. The plan is passed as changeable, so later stages must use it as it is after
        // this call.
        forge_like::run_processors(plan, layout_.libraries_dir(),
                                   {.java_path = java.executable,
                                    .minecraft_jar = layout_.client_jar(minecraft_version_),
                                    .minecraft_root = layout_.root,
                                    .progress_callback = callbacks_.progress_callback});
    }

    void verify(const LoaderInstallPlan& plan)
    {
        // The last check before the document is written. On failure the files already in the
        // libraries folder stay, but no version refers to them through a new document.
        enter("verifying installed artifacts");
        if (!forge_like::check_forge_dependencies(plan.version_manifest, layout_.libraries_dir()))
            throw LoaderInstallError("Installed artifacts failed verification.");
    }

    Json save(const Json& manifest)
    {
        enter("saving the loader manifest");
        // Read and checked again, because `prepare` saw the document before the processors were
        // given the plan and before the loader's name was added.
        const auto id = text_at(manifest, "id").value_or("");
        validate_version_manifest(manifest, id);
        const auto destination = manifests_.get_specific_version_manifest_path(id);
        // The path is derived from the id, so it is confined before anything is written.
        if (!resolves_inside(layout_.versions_dir(), destination))
            throw LoaderInstallError("Loader manifest path is outside the versions directory.");
        auto saved = save_version_manifest(manifest, destination);
        // Has to follow the save: without a payload, the backup is read from the stored document.
        // A failed backup is only logged and does not undo the installation.
        manifests_.backup_version_manifest(id);
        return saved;
    }

    GameFileManager& manager_;
    App& app_;
    ManifestManager& manifests_;
    const std::string loader_name_;
    const std::string minecraft_version_;
    const std::string loader_version_;
    InstallCallbacks callbacks_;

    // The stage entered last, by which a failure is named.
    std::string stage_;
    std::optional<QString> task_id_; ///< Of the Downloads row, when the caller shows no progress itself.
    // Filled by `load_vanilla` and moved into the result by `run`.
    Json vanilla_;
    // Has no root until `load_vanilla` sets it, so no path may be taken from it earlier.
    GameLayout layout_;
};

std::optional<InstalledVersion> GameFileManager::install_forge_like_version(const std::string& loader_name,
                                                                            const std::string& minecraft_version,
                                                                            const std::string& loader_version,
                                                                            const InstallCallbacks& callbacks)
{
    // Declared outside the `try`, so that the handler can still ask it for the stage and the row.
    Installation installation(*this, loader_name, minecraft_version, loader_version, callbacks);
    try {
        return installation.run();
    } catch (const std::exception& error) {
        // A stop is passed on as such, not reported to the player as a failed installation.
        this_worker::throw_if_stopped();
        installation.report(error);
        // Absent means that the failure has already been reported.
        return std::nullopt;
    }
}

} // namespace brackwood
