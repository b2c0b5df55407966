/*
 * Drives the dialog that installs Java runtimes and checks which component it offers for a version
 * manifest, how it reports failures, and that an installation outlives it. open() creates the
 * dialog and has to come before install(); both return the status text once their work has ended,
 * whether it succeeded or not.
 */
#include "pages/install/install_java_dialog.hpp"
#include "support/expect.hpp"
#include "support/playable_game.hpp"

#include <QComboBox>
#include <QListWidget>

namespace brackwood {
namespace {

using ::testing::StartsWith;

class InstallJava : public ::testing::Test, public PlayableGame {
protected:
    InstallJava()
    {
        // Two runtimes with different major versions, so that choosing the required one can be
        // told apart from choosing the newest.
        runtimes.publish("java-runtime-old", "76.0.2");
        runtimes.publish("java-runtime-new", "77.0.1");
    }

    /// The status once the components have arrived.
    std::string open(const char* manifest = "null")
    {
        dialog = std::make_unique<InstallJavaDialog>(app, parse_json(manifest));
        dialog->show();
        // Clicked before the components arrive, so the dialog can only ask for a selection. The
        // wait below uses that same text as the sign that the list is still loading.
        dialog->install_button->click();
        EXPECT_EQ(dialog->status_label->text(), "Select a runtime component.");
        EXPECT_TRUE(wait_until([&] { return dialog->status_label->text() != "Select a runtime component."; }));
        return to_std(dialog->status_label->text());
    }

    std::string install()
    {
        dialog->install_button->click();
        EXPECT_TRUE(wait_until([&] { return dialog->install_button->isEnabled(); }));
        return to_std(dialog->status_label->text());
    }

    std::unique_ptr<InstallJavaDialog> dialog;
};

TEST_F(InstallJava, ChoosesTheRequiredComponentOrElseTheNewest)
{
    // Each row holds a manifest, the expected requirement and the expected selection. A known
    // component is labelled with the major version from the manifest, hence Java 75 beside 76.0.2.
    // An unlisted one is still offered by its bare name, and without a major version no
    // requirement is stated.
    const std::array<const char*, 3> cases[]{
        {"{}", "Choose a Mojang Java runtime component to install.", "Java 77 | java-runtime-new (77.0.1)"},
        {R"({"javaVersion": {"majorVersion": 8}})", "This version requires Java 8. (component unknown)",
         "Java 77 | java-runtime-new (77.0.1)"},
        {R"({"javaVersion": {"majorVersion": 75, "component": "java-runtime-old"}})",
         "This version requires Java 75. (java-runtime-old)", "Java 75 | java-runtime-old (76.0.2)"},
        {R"({"javaVersion": {"component": "unlisted"}})", "Choose a Mojang Java runtime component to install.",
         "unlisted"},
    };
    for (const auto& [manifest, requirement, component] : cases) {
        EXPECT_EQ(open(manifest), "Ready to install.");
        EXPECT_EQ(dialog->requirement_label->text(), requirement);
        EXPECT_EQ(dialog->component_dropdown->currentText(), component);
    }
}

TEST_F(InstallJava, ReportsFailuresAndListsTheRuntimeOnceItIsInstalled)
{
    stand_in.set_offline(true);
    // The manifest names the component, so there is something to install even though the list
    // failed to load.
    EXPECT_THAT(open(R"({"javaVersion": {"majorVersion": 77, "component": "java-runtime-new"}})"),
                StartsWith("Unable to load component list: "));
    std::vector<int> installed;
    QObject::connect(dialog.get(), &InstallJavaDialog::runtime_installed,
                     [&](const JavaRuntime& runtime) { installed.push_back(runtime.major_version); });

    EXPECT_THAT(install(), StartsWith("Installation failed: "));
    EXPECT_TRUE(app.ui().tasks().at(0).failed);

    stand_in.set_offline(false);
    EXPECT_EQ(install(), "Java 77 installed successfully.");
    // A single entry after two attempts: the failed one emitted no signal.
    EXPECT_THAT(installed, ElementsAre(77));
    EXPECT_EQ(dialog->runtime_list->findItems("Java 77 | managed | available\n", Qt::MatchStartsWith).size(), 1);
}

TEST_F(InstallJava, FinishesAfterItsDialogIsGone)
{
    const auto file = FakeRuntimes::file_url("java-runtime-new", "lib/modules");
    stand_in.disturb(
        file, [](Reply& reply) { reply.stall = true; }, 1);
    open();
    dialog->install_button->click();
    // Waits until the stalled file has been requested, so the dialog is destroyed in the middle of
    // the download.
    ASSERT_TRUE(wait_until([&] { return stand_in.count(file) > 0; }));
    dialog->close();
    dialog.reset();
    stand_in.release_stalled();

    // The dialog no longer exists, so the end is read from the recorded task and from the game's
    // own list of runtimes.
    ASSERT_TRUE(wait_until([&] { return app.ui().tasks().at(0).finished; }));
    EXPECT_EQ(app.ui().tasks().at(0).name, "Installing Java (java-runtime-new)");
    EXPECT_THAT(game().java().list_runtimes(), Contains(::testing::Field(&JavaRuntime::major_version, 77)));
}

} // namespace
} // namespace brackwood
