/*
 * Exercises the two dialogs that install mod loaders: one runs a Forge installation and can create
 * a profile afterwards, the other adds a loader version without any profile. A shared fixture
 * supplies the installer to publish, the place of a version's document and a count of new
 * profiles. Tests publish first, then start or open a dialog, wait until it is idle, and compare
 * its texts and signals with what is on disk. Several close or delete a dialog while its work is
 * still running.
 */
#include "core_lib/game/mod/fabric.hpp"
#include "pages/install/add_modded_version_dialog.hpp"
#include "pages/install/forge_profile_install_dialog.hpp"
#include "support/expect.hpp"
#include "support/fake_loaders.hpp"
#include "support/playable_game.hpp"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

#include <QWindow>

namespace brackwood {
namespace {

using ::testing::MatchesRegex;

const std::string FORGE_BUILD = "1.21-51.0.1";

class LoaderDialog : public ::testing::Test, public PlayableGame {
protected:
    PublishedInstaller publish_forge(bool processor_fails = false)
    {
        return loaders.publish_installer(
            {.game_version = VERSION, .build = FORGE_BUILD, .processor_fails = processor_fails});
    }

    fs::path document_of(const std::string& id) { return game().manifest().get_specific_version_manifest_path(id); }
    // Relative to the count taken when the fixture was built, so profiles that already existed do
    // not matter.
    std::size_t new_profiles() { return app.profile_manager().list_profiles().size() - profiles_before; }

    // Tries Escape and a close event sent to the native window. sendEvent delivers at once, so
    // visibility can be checked straight away. The dialog must have been shown before, as it has
    // no window handle until then.
    static void expect_to_stay_open(QDialog& dialog)
    {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCloseEvent from_the_title_bar;
        QCoreApplication::sendEvent(dialog.windowHandle(), &from_the_title_bar);
        EXPECT_TRUE(dialog.isVisible());
    }

    FakeLoaders loaders{stand_in};
    const std::size_t profiles_before = app.profile_manager().list_profiles().size();
};

class ForgeInstallDialog : public LoaderDialog {
protected:
    void start(const NewProfile& profile)
    {
        dialog = std::make_unique<ForgeProfileInstallDialog>(app, LoaderChoice{"forge", VERSION, FORGE_BUILD}, profile);
        // Connected before the start, so that not even an immediate result is missed.
        QObject::connect(dialog.get(), &ForgeProfileInstallDialog::completed,
                         [this](bool success) { outcomes.push_back(success); });
        dialog->open();
        dialog->start();
    }

    /// The lines of the details box.
    std::vector<std::string> finish()
    {
        // Not running covers success and failure alike.
        EXPECT_TRUE(wait_until([&] { return !dialog->is_running(); }));
        return split(to_std(dialog->details->toPlainText()), '\n');
    }

    // Collects every completed signal, so comparing it with a single element also proves that the
    // signal came only once.
    std::vector<bool> outcomes;
    std::unique_ptr<ForgeProfileInstallDialog> dialog;
};

TEST_F(ForgeInstallDialog, LogsItsStagesInOrderAndCannotBeClosedMeanwhile)
{
    publish_forge();
    start({.name = "Modded", .switch_to_current = true});
    // A second start during the run must have no effect: each stage is logged once below, and
    // there is one outcome.
    dialog->start();
    expect_to_stay_open(*dialog);
    EXPECT_FALSE(dialog->close_button->isEnabled());

    EXPECT_THAT(finish(),
                ElementsAre("Validating installation request...", "Loading Minecraft version information...",
                            "Downloading and preparing the loader installer...",
                            "Preparing the required Java runtime...",
                            "Checking and downloading the Minecraft client...", "Installing bundled libraries...",
                            "Downloading required libraries...", "Applying loader patches...",
                            "Verifying the installed files...", "Cleaning up temporary installer files...",
                            "Saving the installed version...", "Creating the launch profile...",
                            MatchesRegex("Profile [0-9a-f]{32} successfully created.")));
    EXPECT_THAT(outcomes, ElementsAre(true));
    EXPECT_EQ(dialog->progress_bar->value(), 100);
    auto& profiles = app.profile_manager();
    // The switch_to_current flag made the new profile the current one.
    EXPECT_EQ(profiles.get_profile(profiles.get_current_profile_id().value()).value().name, "Modded");

    dialog->close_button->click();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ForgeInstallDialog, NamesTheStageOfAFailedProcessorAndLeavesNoVersionOrProfile)
{
    const auto installer = publish_forge(true);
    start({.name = "Modded"});

    EXPECT_THAT(finish(), Contains("The patch does not apply"));
    EXPECT_EQ(dialog->status_label->text(), "Installation failed while: Applying loader patches...");
    EXPECT_THAT(outcomes, ElementsAre(false));
    // Checks the directory around the document, so not even an empty version folder may remain.
    EXPECT_FALSE(fs::exists(document_of(installer.version_id).parent_path()));
    EXPECT_EQ(new_profiles(), 0);
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST_F(ForgeInstallDialog, KeepsTheVersionWhenTheProfileIsRefused)
{
    const auto installer = publish_forge();
    // The empty name is refused only in the last stage, after the version has been saved. That is
    // why the version is kept.
    start({.name = ""});

    EXPECT_THAT(finish().back(), HasSubstr("The loader was installed, but the profile could not be created."));
    EXPECT_EQ(dialog->status_label->text(), "Installation failed while: Creating the launch profile...");
    EXPECT_TRUE(is_file(document_of(installer.version_id)));
}

TEST_F(ForgeInstallDialog, MayBeDeletedUnderItsWorker)
{
    const auto installer = publish_forge();
    start({.name = "Modded"});
    // Destroys the dialog directly after the start. The worker still saves the version, but no
    // profile follows, even though one was requested.
    dialog.reset();

    EXPECT_TRUE(wait_until([&] { return is_file(document_of(installer.version_id)); }));
    EXPECT_EQ(new_profiles(), 0);
}

class AddModdedVersion : public LoaderDialog {
protected:
    void open(const QString& loader)
    {
        dialog = std::make_unique<AddModdedVersionDialog>(app);
        QObject::connect(dialog.get(), &AddModdedVersionDialog::version_created,
                         [this](const QString& id) { created.push_back(to_std(id)); });
        dialog->open();
        // The lists that opening loads must be complete before a loader is chosen. The second call
        // waits for the builds of that loader.
        settle();
        dialog->loader_dropdown->setCurrentText(loader);
        settle();
    }

    /// The status once nothing is loading or installing.
    QString settle()
    {
        // Refresh is enabled only while the dialog is idle. A successful addition closes the
        // dialog instead, so being hidden counts as the end too.
        EXPECT_TRUE(wait_until([&] { return dialog->refresh_button->isEnabled() || !dialog->isVisible(); }));
        return dialog->status_label->text();
    }

    QString add()
    {
        dialog->add_button->click();
        // Runs between the click and the wait, because the dialog refuses to close only while it
        // is adding.
        expect_to_stay_open(*dialog);
        return settle();
    }

    std::vector<std::string> created;
    std::unique_ptr<AddModdedVersionDialog> dialog;
};

TEST_F(AddModdedVersion, AddsAFabricVersionOnceItsDocumentPassesTheChecks)
{
    const std::string id = "fabric-loader-0.16.9-1.21";
    // Kept in a variable so that the same build can be published twice, first with a wrong parent
    // version and then unedited.
    LoaderBuildRecipe recipe{.game_version = VERSION, .build = "0.16.9", .stable = true};
    recipe.edit = [](Json& document) { document["inheritsFrom"] = "1.20"; };
    loaders.publish_build(recipe);
    open("Fabric");
    EXPECT_EQ(dialog->loader_version_dropdown->currentText(), "0.16.9 (stable)");

    EXPECT_EQ(add(), "Unable to add version: The created manifest inherits from an unexpected Minecraft version.");
    EXPECT_FALSE(fs::exists(document_of(id)));
    EXPECT_THAT(app.ui().errors(), IsEmpty());

    recipe.edit = {};
    loaders.publish_build(recipe);
    // Works without a refresh, which shows that a refused document leaves the dialog usable and is
    // fetched again.
    add();
    EXPECT_THAT(created, ElementsAre(id));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(read_json_file(document_of(id))["loader"], "fabric");
    EXPECT_EQ(new_profiles(), 0);
}

TEST_F(AddModdedVersion, AddsAForgeVersionAfterAFailedAttempt)
{
    publish_forge(true);
    open("Forge");
    EXPECT_EQ(add(), "Unable to add version: Installation failed. Select a version to try again.");
    // The report of the failed run stays open as a child dialog until its button is pressed.
    auto* report = dialog->findChild<ForgeProfileInstallDialog*>();
    ASSERT_TRUE(report && report->isVisible());
    report->close_button->click();

    // The same build again, now with a processor that succeeds.
    const auto installer = publish_forge();
    add();
    EXPECT_THAT(created, ElementsAre(installer.version_id));
    // Waits, since a closed child may be deleted only later by the event loop.
    EXPECT_TRUE(wait_until([&] { return dialog->findChildren<QDialog*>().isEmpty(); }));
    EXPECT_TRUE(is_file(document_of(installer.version_id)));
    EXPECT_EQ(new_profiles(), 0);
}

TEST_F(AddModdedVersion, HearsTheEndOfAnInstallationWhoseDialogTheProgramClosed)
{
    const auto installer = publish_forge();
    open("Forge");
    dialog->add_button->click();
    // A QPointer turns null when its object is deleted, so the end of the report can be watched
    // without touching freed memory.
    const QPointer report = dialog->findChild<ForgeProfileInstallDialog*>();
    ASSERT_TRUE(report);
    report->close();
    EXPECT_FALSE(report->isVisible());

    // The hidden report still passes its result on, and the version is announced as usual.
    settle();
    EXPECT_THAT(created, ElementsAre(installer.version_id));
    EXPECT_TRUE(wait_until([&] { return report.isNull(); }));
}

TEST_F(AddModdedVersion, IgnoresALoadThatAnotherChoiceSuperseded)
{
    publish({.id = "24w01a", .type = "snapshot"});
    publish_forge();
    open("NeoForge");
    EXPECT_EQ(dialog->minecraft_type_dropdown->currentText(), "release");
    EXPECT_EQ(settle(), "Unable to load NeoForge versions: NeoForge does not support Minecraft 1.21.");
    EXPECT_FALSE(dialog->add_button->isEnabled());

    // Fabric's answer is already queued for the GUI thread, or about to be, when the choice changes.
    loaders.publish_build({.game_version = VERSION, .build = "0.16.9"});
    // Resets the count, so that the loop below sees only the request caused by choosing Fabric.
    stand_in.forget_requests();
    dialog->loader_dropdown->setCurrentText("Fabric");
    // Sleeps instead of calling wait_until, so this thread handles no events and the Fabric answer
    // cannot be shown before the choice changes. The deadline keeps a missing request from hanging
    // the test.
    for (const QDeadlineTimer deadline(60s); stand_in.count(fabric::FABRIC_META_VERSION_ENDPOINT_V2) == 0;) {
        ASSERT_FALSE(deadline.hasExpired());
        std::this_thread::sleep_for(1ms);
    }
    dialog->loader_dropdown->setCurrentText("Forge");

    EXPECT_EQ(settle(), "Select a loader version to continue.");
    EXPECT_EQ(dialog->loader_version_dropdown->count(), 1);
    // The count alone would not do, because Fabric has exactly one build as well.
    EXPECT_EQ(dialog->loader_version_dropdown->currentText(), to_qt(FORGE_BUILD));
}

TEST_F(AddModdedVersion, RecoversFromAMissingVersionListOnRefresh)
{
    loaders.publish_build({.game_version = VERSION, .build = "0.16.9"});
    stand_in.set_offline(true);
    open("Fabric");
    EXPECT_EQ(settle(), "Unable to load versions: Unable to load the Minecraft version manifest.");

    stand_in.set_offline(false);
    // The choice of Fabric survives the failed load, so one refresh brings both the versions and
    // its builds.
    dialog->refresh_button->click();
    EXPECT_EQ(settle(), "Select a loader version to continue.");
}

} // namespace
} // namespace brackwood
