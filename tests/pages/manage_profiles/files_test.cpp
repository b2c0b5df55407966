/*
 * Covers the editor's buttons that touch the disk: importing mods, opening the profile's folder
 * and adding a modded version. Answers for the dialogs are laid ready before the click that opens
 * them, and the results are read from the folder and the messages.
 */
#include "pages/install/add_modded_version_dialog.hpp"
#include "pages/manage_profiles/fixture.hpp"

namespace brackwood {
namespace {

class ManageFiles : public ManagePage {
protected:
    ManageFiles() { profiles().update_profile(id, {.game_dir = std::nullopt}); }

    void import(const std::vector<fs::path>& files)
    {
        app->ui().clear();
        dialogs.choose(files);
        editor().import_button->click();
    }

    // Members are set up after the base class and before the constructor's body, so create()
    // already has an app and the body can use the id.
    const std::string id = create("Modded");
    const fs::path mods = folder / "elsewhere/mods";
};

TEST_F(ManageFiles, ImportsIntoTheDirectoryThatTheGameRunsIn)
{
    // With no answer laid ready the file dialog counts as cancelled, and not even the mods folder
    // may appear.
    editor().import_button->click();
    EXPECT_FALSE(path_exists(mods)) << "cancelled";

    const auto first = write_file(folder / "a.jar", "new");
    // A day's difference shows that the copy keeps the file's own time and not the time of the
    // import.
    fs::last_write_time(first, fs::last_write_time(first) - 24h);
    write_file(mods / "a.jar", "old");
    import({first, write_file(folder / "b.zip", "b")});

    EXPECT_THAT(app->ui().infos(), ElementsAre("Imported 2 mod(s) into " + mods.string() + "."));
    EXPECT_THAT(files_under(mods), ElementsAre("a.jar", "b.zip"));
    EXPECT_EQ(read_file(mods / "a.jar"), "new");
    EXPECT_EQ(fs::last_write_time(mods / "a.jar"), fs::last_write_time(first));
}

TEST_F(ManageFiles, AFailedCopyStopsTheImportAndLeavesTheOldModWhole)
{
    const auto installed = write_file(mods / "b.jar", "precious");
    // A folder named like a mod cannot be copied as a file. The other bad source is the installed
    // mod itself, which would be lost if the target were emptied before reading. In both rounds
    // a.jar is in before the failure and c.jar is never reached.
    fs::create_directories(folder / "unreadable/b.jar");
    for (const fs::path& bad : {folder / "unreadable/b.jar", installed}) {
        import({write_file(folder / "a.jar", "a"), bad, write_file(folder / "c.jar", "c")});
        EXPECT_THAT(app->ui().errors(), ElementsAre(HasSubstr("Unable to import mod: "))) << bad;
        EXPECT_THAT(app->ui().infos(), IsEmpty());
        EXPECT_THAT(files_under(mods), ElementsAre("a.jar", "b.jar"));
        EXPECT_EQ(read_file(installed), "precious");
    }
}

TEST_F(ManageFiles, CreatesAndOpensTheProfilesFolderOrSaysWhyNot)
{
    profiles().update_profile(id, {.game_dir = folder / "own/deep"});
    editor().open_button->click();
    // canonical() throws for a missing path, so this also proves that the click created the
    // folder.
    EXPECT_THAT(dialogs.opened_urls(), ElementsAre(QUrl::fromLocalFile(to_qt(fs::canonical(folder / "own/deep")))));

    const auto file = write_file(folder / "file", "");
    // No folder can be made below a regular file, so both the import and the opening must fail.
    profiles().update_profile(id, {.game_dir = file / "below"});
    import({file});
    editor().open_button->click();
    EXPECT_THAT(app->ui().errors(),
                ElementsAre(HasSubstr("Unable to import mod: "), HasSubstr("Unable to open the profile folder: ")));
    EXPECT_EQ(dialogs.opened_urls().size(), 1U);
}

TEST_F(ManageFiles, AVersionAddedInTheDialogIsOfferedAsModded)
{
    dialogs.drive<AddModdedVersionDialog>([&](AddModdedVersionDialog& dialog) {
        // The version must be on disk before the signal that makes the page look for it.
        write_file(app->game_dir() / "versions/pack/pack.json", R"({"id": "pack", "inheritsFrom": "1.20.1"})");
        Q_EMIT dialog.version_created("pack");
        dialog.accept();
    });
    editor().add_version_button->click();
    EXPECT_THAT(app->ui().infos(), ElementsAre("Modded version pack added."));

    types().setCurrentText("Modded");
    EXPECT_EQ(editor().versions->current().value().id, "pack");
}

} // namespace
} // namespace brackwood
