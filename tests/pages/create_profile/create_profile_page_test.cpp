#include "core_lib/game/mod/fabric.hpp"
#include "core_lib/game/mod/forge_like.hpp"
#include "core_lib/game/version_list.hpp"
#include "pages/create_profile/ask_profile_info_dialog.hpp"
#include "pages/create_profile/create_profile_page.hpp"
#include "pages/install/forge_profile_install_dialog.hpp"
#include "pages/install/install_java_dialog.hpp"
#include "support/dialog_driver.hpp"
#include "support/expect.hpp"
#include "support/fake_loaders.hpp"
#include "support/playable_game.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace brackwood {
namespace {

using ::testing::MatchesRegex;

// Copies the texts out in row order, so that one matcher can compare a whole list. An empty list
// gives an empty vector.
std::vector<QString> rows_of(const QListWidget* list)
{
    std::vector<QString> rows;
    for (int row = 0; row < list->count(); ++row)
        rows.push_back(list->item(row)->text());
    return rows;
}

// The page is the last member, so it is destroyed first, while the dialog driver, the loaders and
// the base class still exist.
class CreateProfile : public ::testing::Test, public PlayableGame {
protected:
    CreateProfile()
    {
        // A build that names no loader is listed under Fabric, and an installer that names none
        // under Forge. Fabric gets two builds, only one of them stable, so tests can see which one
        // is preselected.
        loaders.publish_build({.game_version = VERSION, .build = "0.16.9", .stable = true});
        loaders.publish_build({.game_version = VERSION, .build = "0.17.0"});
        loaders.publish_build({.loader = "quilt", .game_version = VERSION, .build = "0.27.0"});
        loaders.publish_installer({.game_version = VERSION, .build = "1.21-51.0.1"});
        loaders.publish_installer(
            {.loader = "neoforge", .game_version = VERSION, .build = "21.0.3", .form = InstallerForm::Embedded});
    }

    // Returns once versions are listed. A failed ASSERT_TRUE leaves only this helper, not the test
    // that called it, and the same holds for choose() and create().
    void open()
    {
        page = std::make_unique<CreateProfilePage>(app);
        page->show();
        ASSERT_TRUE(wait_until([&] { return page->version_list->count() > 0; }));
    }

    // "Don't Install" has no builds to wait for, so its condition holds at once. The other choices
    // must bring at least one row.
    void choose(const QString& loader)
    {
        page->mod_loader_dropdown->setCurrentText(loader);
        ASSERT_TRUE(
            wait_until([&] { return loader == "Don't Install" || page->mod_loader_version_list->count() > 0; }));
    }

    /// Accepts the name that is offered, and waits for the outcome.
    void create(bool isolated = false)
    {
        // The reaction has to be registered before the click, since the click is what brings the
        // dialog up. The flag is captured by copy.
        dialogs.drive<AskProfileInfoDialog>([=](AskProfileInfoDialog& dialog) {
            dialog.use_profile_isolation->setChecked(isolated);
            QTest::keyClick(dialog.profile_name_input, Qt::Key_Return);
        });
        page->create_profile_button->click();
        // The button is enabled again after a failure as well as after a success, so this wait
        // says nothing about the result. Callers check for the profile or the messages themselves.
        ASSERT_TRUE(wait_until([&] { return page->create_profile_button->isEnabled(); }));
    }

    // Finds the id by name and then fetches the launch profile by that id. The first match wins,
    // and an empty optional lets a test state that no such profile was created.
    std::optional<LaunchProfile> profile_named(const std::string& name)
    {
        for (const auto& profile : app.profile_manager().list_profiles()) {
            if (profile.name == name)
                return app.profile_manager().get_launch_profile(profile.id);
        }
        return std::nullopt;
    }

    FakeLoaders loaders{stand_in};
    DialogDriver dialogs;
    std::unique_ptr<CreateProfilePage> page;
};

// One row of the table below: the text to pick in the dropdown, then the expected profile name,
// version id and --loader value. The last is empty for the plain game.
struct ProfileKind {
    const char* choice;
    const char* name;
    const char* version_id;
    const char* loader;
};

class CreateProfileOfKind : public CreateProfile, public ::testing::WithParamInterface<ProfileKind> {};

// No name is typed anywhere, because create() accepts the one offered. Finding the profile under
// the expected name therefore checks the suggestion too.
TEST_P(CreateProfileOfKind, IsCreatedAndLaunches)
{
    const auto& kind = GetParam();
    open();
    choose(kind.choice);
    create();

    const auto profile = profile_named(kind.name);
    // Stops before the optional is dereferenced, and prints the recorded error boxes as the likely
    // reason.
    ASSERT_TRUE(profile) << join(app.ui().errors(), "\n");
    EXPECT_EQ(profile->version_id, kind.version_id);
    const auto report = play(*profile);
    EXPECT_EQ(report.option("--loader"), kind.loader);
    // A profile without isolation runs in the shared game directory. The isolated case has a test
    // of its own further down.
    EXPECT_EQ(report.directory, app.game_dir());
    EXPECT_THAT(app.ui().errors(), IsEmpty());
    EXPECT_THAT(app.ui().warnings(), IsEmpty());
}

// The Fabric row expects 0.16.9, the stable build, although 0.17.0 is published as well. The last
// argument names each case by the first word of its profile name, so "Minecraft 1.21" becomes
// "Minecraft": googletest does not accept spaces or dots in these names.
INSTANTIATE_TEST_SUITE_P(, CreateProfileOfKind,
                         ::testing::Values(ProfileKind{"Don't Install", "Minecraft 1.21", "1.21", ""},
                                           ProfileKind{"Fabric", "Fabric 1.21", "fabric-loader-0.16.9-1.21", "fabric"},
                                           ProfileKind{"Quilt", "Quilt 1.21", "quilt-loader-0.27.0-1.21", "quilt"},
                                           ProfileKind{"Forge", "Forge 1.21", "forge-1.21-51.0.1", "forge"},
                                           ProfileKind{"NeoForge", "NeoForge 1.21", "neoforge-21.0.3", "neoforge"}),
                         [](const auto& kind) { return split(kind.param.name, ' ').front(); });

TEST_F(CreateProfile, LaunchesALegacyForgeBuildWithTheJarThatItsInstallerCarried)
{
    // Publishes the build number of the fixture again in the legacy form. This has to precede
    // open() and choose(), which load the lists.
    loaders.publish_installer({.game_version = VERSION, .build = "1.21-51.0.1", .form = InstallerForm::Legacy});
    open();
    choose("Forge");
    create();

    // Drops the requests made while installing, so the count below covers the launch alone. A jar
    // missing from the installed libraries would show up as a request to the Forge Maven.
    stand_in.forget_requests();
    EXPECT_EQ(play(profile_named("Forge 1.21").value()).option("--loader"), "forge");
    EXPECT_EQ(stand_in.count(forge_like::FORGE_MAVEN_URL), 0);
}

TEST_F(CreateProfile, RunsEachIsolatedProfileInADirectoryOfItsOwn)
{
    open();
    // No loader has been chosen yet, so this creates the plain profile that is looked up as
    // "Minecraft 1.21". The same page then creates the Forge one.
    create(true);
    choose("Forge");
    create(true);

    const auto plain = play(profile_named("Minecraft 1.21").value()).directory;
    const auto forge = play(profile_named("Forge 1.21").value()).directory;
    EXPECT_NE(plain, forge);
    // MatchesRegex has to match the whole relative path, so each directory lies directly under
    // profiles/ and is named by 32 hexadecimal digits.
    for (const auto& directory : {plain, forge})
        EXPECT_THAT(directory.lexically_relative(app.work_dir()).string(), MatchesRegex("profiles/[0-9a-f]{32}"));
}

TEST_F(CreateProfile, OffersCreationAgainWhenTheProgramClosesTheInstallationDialog)
{
    open();
    choose("Forge");
    // Repeats the first half of create() by hand, because the test has to act between the click
    // and the end of the installation.
    dialogs.drive<AskProfileInfoDialog>(
        [](AskProfileInfoDialog& dialog) { QTest::keyClick(dialog.profile_name_input, Qt::Key_Return); });
    page->create_profile_button->click();
    // Looked up without waiting: the installation dialog must already be a child of the page when
    // the click returns.
    auto* installer = page->findChild<ForgeProfileInstallDialog*>();
    ASSERT_TRUE(installer);
    installer->close();

    ASSERT_TRUE(wait_until([&] { return page->create_profile_button->isEnabled(); }));
    // Closing the dialog does not cancel the work behind it, so the profile still appears.
    EXPECT_TRUE(profile_named("Forge 1.21"));
}

TEST_F(CreateProfile, FillsEachListFromTheChoiceBeforeIt)
{
    // The snapshot gets a Fabric build that the release lacks, so the two types lead to visibly
    // different lists.
    publish({.id = "24w01a", .type = "snapshot"});
    loaders.publish_build({.game_version = "24w01a", .build = "0.15.0"});
    open();
    EXPECT_EQ(page->version_type_dropdown->currentText(), "Release");
    EXPECT_THAT(rows_of(page->version_list), ElementsAre("1.21"));

    choose("Fabric");
    EXPECT_THAT(rows_of(page->mod_loader_version_list), ElementsAre("0.16.9 (stable)", "0.17.0"));

    page->version_type_dropdown->setCurrentText("Snapshot");
    // Changing the type also changes the version, which reloads the builds of the loader already
    // chosen. The wait compares the whole content, because the list still holds two rows from
    // before and a check for any row could pass on those.
    EXPECT_TRUE(wait_until([&] { return rows_of(page->mod_loader_version_list) == std::vector<QString>{"0.15.0"}; }));
    EXPECT_THAT(rows_of(page->version_list), ElementsAre("24w01a"));
    EXPECT_THAT(app.ui().warnings(), IsEmpty());

    choose("Don't Install");
    // Nothing is waited for here, so the old rows must be gone once the choice is made.
    EXPECT_THAT(rows_of(page->mod_loader_version_list), IsEmpty());
}

TEST_F(CreateProfile, ShowsOnlyForgeBuildsWhenFabricAnswersLate)
{
    open();
    // Records every text that becomes current, which catches a Fabric row shown only for a moment.
    // The final rows alone would not reveal it.
    std::vector<QString> ever_shown;
    QObject::connect(page->mod_loader_version_list, &QListWidget::currentTextChanged, page.get(),
                     [&](const QString& text) { ever_shown.push_back(text); });

    stand_in.disturb(fabric::FABRIC_META_VERSION_ENDPOINT_V2, [](Reply& reply) { reply.stall = true; });
    page->mod_loader_dropdown->setCurrentText("Fabric");
    // Forge may only be chosen once the Fabric request is under way. Otherwise there might be no
    // late answer to ignore.
    ASSERT_TRUE(wait_until([&] { return stand_in.count(fabric::FABRIC_META_VERSION_ENDPOINT_V2) == 1; }));
    choose("Forge");
    // Released after the Forge rows have arrived, so the Fabric answer comes second. Creating a
    // profile then gives it time to arrive and needs the Forge build to be still selected.
    stand_in.release_stalled();
    create();

    EXPECT_THAT(ever_shown, ElementsAre("1.21-51.0.1"));
    EXPECT_THAT(rows_of(page->mod_loader_version_list), ElementsAre("1.21-51.0.1"));
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST_F(CreateProfile, SaysInOneBoxWhyALoaderHasNoBuilds)
{
    // The messages show that the page selects 1.21.1, for which the fixture has published no
    // builds. Fabric and NeoForge fail for that reason, Quilt because its server answers 503, and
    // Forge because its metadata lists no versions.
    publish({.id = "1.21.1"});
    stand_in.disturb("https://meta.quiltmc.org/", [](Reply& reply) { reply.status = 503; });
    stand_in.serve(forge_like::FORGE_METADATA_URL, "<metadata/>");
    open();

    for (const auto* loader : {"Fabric", "NeoForge", "Quilt", "Forge"}) {
        // Waiting for the count to grow lets each loader report before the next is chosen. That
        // fixes the order of the messages, and the exact match below proves one box per loader.
        const auto before = app.ui().errors().size();
        page->mod_loader_dropdown->setCurrentText(loader);
        ASSERT_TRUE(wait_until([&] { return app.ui().errors().size() > before; }));
    }
    // Forge is still chosen but has no build to select, so the click ends in a warning.
    create();

    EXPECT_THAT(app.ui().errors(),
                ElementsAre("Fabric does not support Minecraft 1.21.1.", "NeoForge does not support Minecraft 1.21.1.",
                            "Failed to fetch version manifest: Unable to fetch version manifest.",
                            HasSubstr("An unexpected error occurred while fetching version manifest: No versions")));
    EXPECT_THAT(app.ui().warnings(), ElementsAre("Select a Forge version before creating a profile."));
}

TEST_F(CreateProfile, NamesTheListOfBuildsThatIsRefusedForItsSize)
{
    publish({.id = "1.21.1"});
    stand_in.disturb(fabric::FABRIC_META_VERSION_ENDPOINT_V2,
                     [](Reply& reply) { reply.body = std::string(MAX_BYTES_IN_MEMORY + 1, ' '); });
    open();
    page->mod_loader_dropdown->setCurrentText("Fabric");
    ASSERT_TRUE(wait_until([&] { return !app.ui().errors().empty(); }));

    EXPECT_THAT(app.ui().errors(),
                ElementsAre("Unable to load Fabric versions: The list of builds is larger than 16 MiB, "
                            "far larger than any real one."));
    EXPECT_EQ(page->mod_loader_version_list->count(), 0);
}

TEST_F(CreateProfile, RecoversFromAnOfflineStartOnRefresh)
{
    // The page is built directly instead of through open(), which would wait for versions that
    // cannot arrive offline.
    stand_in.set_offline(true);
    page = std::make_unique<CreateProfilePage>(app);
    // The five loader choices must be there even though the version list could not be fetched.
    ASSERT_TRUE(wait_until([&] { return !app.ui().errors().empty() && page->mod_loader_dropdown->count() == 5; }));
    page->mod_loader_dropdown->setCurrentText("Fabric");
    page->create_profile_button->click();
    EXPECT_THAT(app.ui().warnings(),
                ElementsAre("No version selected.", "Selected a version before creating profile."));

    stand_in.set_offline(false);
    page->refresh_button->click();
    EXPECT_TRUE(wait_until([&] { return page->version_list->count() == 1; }));
    // Still five: a refresh must not add the loader choices a second time.
    EXPECT_EQ(page->mod_loader_dropdown->count(), 5);
}

TEST_F(CreateProfile, SaysWhyAListOfVersionsWithoutVersionsGivesNoTypes)
{
    // A well-formed manifest with no entries, unlike a failed fetch, is reported as a warning. The
    // log recorder starts before the page so that it covers the whole load.
    stand_in.disturb(MOJANG_VERSION_MANIFEST_V2,
                     [](Reply& reply) { reply.body = R"({"latest": {}, "versions": []})"; });
    LogRecorder log;
    page = std::make_unique<CreateProfilePage>(app);
    ASSERT_TRUE(wait_until([&] { return !app.ui().warnings().empty(); }));
    EXPECT_THAT(app.ui().warnings(),
                ElementsAre("The list of Minecraft versions that arrived is empty. Press Refresh to fetch it again."));
    EXPECT_EQ(page->version_type_dropdown->count(), 0);
    EXPECT_THAT(log.text(), Not(HasSubstr("Unhandled error")));
}

TEST_F(CreateProfile, NeedsANameAndTrimsIt)
{
    open();
    // Read before anything is created, to show at the end that a new profile does not become the
    // current one by itself.
    const auto current = app.profile_manager().get_current_profile_id();
    // The first dialog is cancelled. Nothing may then exist under the offered name, which is
    // checked last.
    dialogs.drive<AskProfileInfoDialog>([](AskProfileInfoDialog& dialog) { dialog.reject(); });
    page->create_profile_button->click();

    dialogs.drive<AskProfileInfoDialog>([](AskProfileInfoDialog& dialog) {
        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // Spaces alone leave OK disabled. The next text loses its outer spaces but keeps its
        // markup as plain characters, so the profile is called "<b>Mine</b>".
        dialog.profile_name_input->setText("  ");
        EXPECT_FALSE(ok->isEnabled());
        dialog.profile_name_input->setText(" <b>Mine</b> ");
        ok->click();
    });
    page->create_profile_button->click();

    ASSERT_TRUE(wait_until([&] { return !app.ui().infos().empty(); }));
    EXPECT_THAT(app.ui().infos(), ElementsAre(MatchesRegex("Profile [0-9a-f]{32} successfully created.")));
    EXPECT_TRUE(profile_named("<b>Mine</b>"));
    EXPECT_FALSE(profile_named("Minecraft 1.21"));
    EXPECT_EQ(app.profile_manager().get_current_profile_id(), current);
}

TEST_F(CreateProfile, SaysInOneBoxWhyALoaderDocumentIsRefusedAndStoresNothing)
{
    // Each edit spoils one property of an otherwise valid loader document and is paired with part
    // of the message it must cause. The second, for example, inherits from 1.20 while 1.21 is
    // selected.
    const std::pair<std::function<void(Json&)>, const char*> cases[]{
        {[](Json& document) { document["id"] = "other"; }, "Exising loader version ID mismatch."},
        {[](Json& document) { document["inheritsFrom"] = "1.20"; }, "Inherits version is mismatched as expected."},
        {[](Json& document) { document.erase("libraries"); }, "Unable to create profile: Specified version data"},
    };
    open();
    choose("Fabric");
    // Publishes the same build again with the edit, then clears the messages and the request
    // counts, so both belong to this attempt alone. The page stays open, with its builds already
    // listed.
    const auto errors_for = [&](const std::function<void(Json&)>& edit) {
        loaders.publish_build({.game_version = VERSION, .build = "0.16.9", .edit = edit});
        app.ui().clear();
        stand_in.forget_requests();
        create();
        return app.ui().errors();
    };
    for (const auto& [edit, message] : cases) {
        EXPECT_THAT(errors_for(edit), ElementsAre(HasSubstr(message)));
        // The document is requested anew at each attempt, and only once: a refused document is not
        // fetched a second time.
        EXPECT_EQ(stand_in.count(fabric::FABRIC_META_VERSION_ENDPOINT_V2), 1);
    }
    // Here the document is not even an object. Contains allows other messages beside this one,
    // where the cases above permit exactly one.
    EXPECT_THAT(errors_for([](Json& document) { document = "text"; }),
                Contains("Unable to create profile due to mod loader manifest fetch failure."));
    EXPECT_FALSE(profile_named("Fabric 1.21"));
    EXPECT_THAT(files_under(app.game_dir()), Not(Contains(HasSubstr("fabric"))));
}

TEST_F(CreateProfile, OpensInstallJavaWithWhatTheSelectedVersionRequires)
{
    // The published runtime becomes the requirement of a new version, which the page selects on
    // opening. The label takes its 77 from there.
    publish({.id = "1.21.1", .java_version = runtimes.publish("java-runtime-test", "77.0.1")});
    open();
    page->install_java_button->click();

    ASSERT_TRUE(wait_until([&] { return page->findChild<InstallJavaDialog*>() != nullptr; }));
    const auto* dialog = page->findChild<InstallJavaDialog*>();
    EXPECT_EQ(dialog->requirement_label->text(), "This version requires Java 77. (java-runtime-test)");
    EXPECT_FALSE(dialog->isModal());
}

} // namespace
} // namespace brackwood
