#include "core_lib/common/archive.hpp"
#include "core_lib/game/mod/install_libraries.hpp"
#include "core_lib/game/mod/install_processors.hpp"
#include "core_lib/game/mod/install_receipt.hpp"
#include "support/expect.hpp"
#include "support/fake_loaders.hpp"
#include "support/full_disk.hpp"

#include <fstream>

namespace brackwood::forge_like {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;

const std::string GAME = "1.20.1";
const std::string BUILD = "1.20.1-47.4.0";
// Both paths are relative to the libraries folder, in the same form as the keys of the recorded
// outputs.
const std::string EXTRA = "net/minecraft/client/1.20.1/client-1.20.1-extra.zip";
const std::string PATCHED = "net/minecraftforge/forge/1.20.1-47.4.0/forge-1.20.1-47.4.0-client.jar";

class Installer : public ::testing::Test {
protected:
    // The game version and build are overwritten here so that they match what install() asks for,
    // whatever the recipe says.
    PublishedInstaller publish(InstallerRecipe recipe)
    {
        recipe.game_version = GAME;
        recipe.build = BUILD;
        return loaders.publish_installer(recipe);
    }

    /// Takes every step, and answers the version document.
    Json install()
    {
        // The order matters: the processors run last because they use jars and inputs that the
        // copy and the downloads put in place. Both lists are replaced on each run, so a test sees
        // only the latest one. A failed download is reported but does not stop the run, as
        // EXPECT_THAT is not fatal.
        auto plan = prepare_installer("forge", BUILD, work, {.minecraft_version = GAME});
        copied = copy_embedded_artifacts(plan, libraries);
        downloaded = collect_install_dependencies(plan, libraries);
        EXPECT_THAT(download_multiple_files(downloaded).fails, IsEmpty());
        run_processors(plan, libraries, {.java_path = "java", .minecraft_jar = client, .minecraft_root = game});
        return plan.version_manifest;
    }

    // Expects install() to throw, and checks for every refusal that the workspace was never
    // created or has been emptied.
    std::string failure()
    {
        const auto message = error_of<LoaderInstallError>([this] { install(); });
        EXPECT_TRUE(!fs::exists(work) || fs::is_empty(work)) << message;
        return message;
    }

    // The log grows over several runs until a test removes it. Each line end becomes a blank,
    // hence the blank that ends the expected texts.
    std::string runs() const { return replace_all(read_file(game / "processor-runs.txt"), "\n", " "); }

    // Members are initialized in the order of declaration, so stand_in must precede loaders,
    // folder must precede the paths, and game must precede libraries and client. The blank in "my
    // game" makes sure that paths reach the processors as single arguments.
    StandIn stand_in;
    FakeLoaders loaders{stand_in};
    TempDir folder;
    const fs::path work = folder / "work";
    const fs::path game = folder / "my game";
    const fs::path libraries = game / "libraries";
    const fs::path client = write_file(game / "versions/1.20.1/1.20.1.jar", "client");
    std::vector<fs::path> copied;
    std::vector<FileObject> downloaded;
};

class InstallerOfForm : public Installer, public ::testing::WithParamInterface<InstallerForm> {};

TEST_P(InstallerOfForm, InstallsNoticesDamageAndRepairsIt)
{
    const auto published = publish({.form = GetParam()});

    const auto manifest = install();
    EXPECT_EQ(text_at(manifest, "id"), published.version_id);
    EXPECT_EQ(manifest["libraries"][0]["ignoreMissingURL"], true);
    EXPECT_TRUE(is_file(libraries / "org/example/bootstrap/1.0/bootstrap-1.0.jar"));
    EXPECT_TRUE(check_forge_dependencies(manifest, libraries));
    // The plan is gone once install() has returned, and its unpacked files must be gone with it.
    EXPECT_TRUE(fs::is_empty(work));

    // What only the installer supplies: its own library, and each file that the processors made.
    const auto library = libraries / published.loader_library;
    const auto& outputs = manifest["forgeInstall"]["outputs"];
    // The legacy form has no processors, so its record of outputs is empty and only the loader's
    // own library is damaged below.
    EXPECT_EQ(outputs.size(), GetParam() == InstallerForm::Legacy ? 0 : 2);
    std::vector damageable{library};
    for (const auto& output : outputs.items())
        damageable.push_back(libraries / output.key());
    for (const auto& file : damageable) {
        SCOPED_TRACE(file);
        const auto content = read_file(file);
        // The damage keeps the size, so only a check of the digest can notice it.
        write_file(file, std::string(content.size(), 'x'));
        EXPECT_FALSE(check_forge_dependencies(manifest, libraries));
        // Restored at once, so that each pass of the loop tests one damaged file alone.
        write_file(file, content);
    }

    // This damage stays in place, and a second install has to replace the file instead of keeping
    // it because it exists.
    write_file(library, "damaged");
    EXPECT_TRUE(check_forge_dependencies(install(), libraries));
}

INSTANTIATE_TEST_SUITE_P(, InstallerOfForm,
                         ::testing::Values(InstallerForm::Legacy, InstallerForm::Embedded, InstallerForm::Generated));

TEST_F(Installer, DoesOnlyWhatIsStillNeededOnASecondRun)
{
    for (const auto form : {InstallerForm::Embedded, InstallerForm::Generated}) {
        // Both the libraries and the log must go, or the second form would find the first one's
        // files and count its runs.
        fs::remove_all(libraries);
        fs::remove(game / "processor-runs.txt");
        publish({.form = form});

        install();
        EXPECT_EQ(downloaded.size(), 3);
        EXPECT_EQ(copied.size(), form == InstallerForm::Embedded ? 1 : 0);
        EXPECT_EQ(runs(), "extra patch ");

        EXPECT_TRUE(check_forge_dependencies(install(), libraries));
        EXPECT_THAT(downloaded, IsEmpty());
        EXPECT_THAT(copied, IsEmpty());
        // Only "extra" runs again. It declares no outputs, so nothing proves that its work is
        // done, while "patch" declares a digest that the existing file still matches.
        EXPECT_EQ(runs(), "extra patch extra ");
    }
}

TEST_F(Installer, RecordsDeclaredAndUndeclaredOutputsButNoInputs)
{
    // Gives the first processor a library that already exists as an argument. It must not appear
    // among the outputs, though it is a file in the libraries folder just as they are.
    publish({.edit = [](InstallerParts& parts) {
        parts.profile["processors"][0]["args"][3] = "[org.example:bootstrap:1.0]";
    }});
    auto manifest = install();

    // One record serves for both files because the fake processor writes the same bytes to each.
    const Json record{{"sha1", digest_of_file(libraries / PATCHED)}, {"size", fs::file_size(libraries / PATCHED)}};
    EXPECT_PRED2(same_json, manifest["forgeInstall"],
                 (Json{{"loader", "forge"}, {"outputs", {{EXTRA, record}, {PATCHED, record}}}}));

    fs::remove(libraries / EXTRA);
    EXPECT_FALSE(check_forge_dependencies(manifest, libraries));
    // A record of the wrong type must give false and not an exception.
    manifest["forgeInstall"]["outputs"] = "damaged";
    EXPECT_FALSE(check_forge_dependencies(manifest, libraries));
}

TEST_F(Installer, ReadsAMainClassThatTheManifestWraps)
{
    publish({.edit = [](InstallerParts& parts) {
        // A manifest line that starts with a blank continues the one before, so the class name
        // here is "FakeProcessor". A reader that stopped at the line end would look for a class
        // "Fake", which the jar does not hold.
        const auto jar =
            make_zip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: Fake\r\n Processor\r\n\r\n"},
                      {"FakeProcessor.class", ZipArchive(test_jar("FakeProcessor")).read("FakeProcessor.class")}});
        // A member below "maven/" lands in the libraries folder at the same path, which is where
        // the coordinate on the next line points.
        parts.members["maven/org/example/wrapped/1/wrapped-1.jar"] = jar;
        parts.profile["processors"][0]["jar"] = "org.example:wrapped:1";
    }});
    install();
    EXPECT_EQ(runs(), "extra patch ");
}

TEST_F(Installer, CopiesWhatItEmbedsOnlyAboveTheReserveOfTheDisk)
{
    publish({.form = InstallerForm::Embedded});
    fs::create_directories(libraries);
    // An 8 MiB disk is mounted on the folder, which must exist by then. The room is measured after
    // that, and the filler uses up all but the reserve, so even a small copy has to be refused.
    const SmallFileSystem disk(libraries, std::uint64_t{8} << 20U);
    const auto room = disk_room(libraries).value();
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // install() looks at the disk.
    std::ofstream(libraries / "filler", std::ios::binary) << std::string(room.above_reserve(), '\0');

    EXPECT_THAT(error_of<LoaderInstallError>([this] { install(); }),
                AllOf(HasSubstr("Failed to copy embedded artifacts: A copy of"), HasSubstr("which must keep")));
    EXPECT_THAT(files_under(libraries), ElementsAre("filler")) << "The refused copy left nothing.";
}

TEST_F(Installer, RejectsALegacyLibraryThatMatchesNoneOfItsChecksums)
{
    // A legacy library lists several digests and one match is enough. Without the second, the rest
    // do not match the file. The install still succeeds, and only the later check refuses it.
    publish({.form = InstallerForm::Legacy,
             .edit = [](InstallerParts& parts) { parts.version["libraries"][2]["checksums"].erase(1); }});
    EXPECT_FALSE(check_forge_dependencies(install(), libraries));
}

TEST_F(Installer, ReportsAProcessorThatFailsOrMakesTheWrongFile)
{
    publish({.processor_fails = true});
    EXPECT_THAT(failure(), AllOf(HasSubstr("Failed to run processor org.example:processor:1.0: It exited with code 1."),
                                 HasSubstr("The patch does not apply")));

    // The processor succeeds here, but its changed input gives a result that differs from the
    // declared digest.
    publish({.edit = [](InstallerParts& parts) { parts.members["data/client.lzma"] = "something else"; }});
    EXPECT_THAT(failure(), HasSubstr("-client.jar has the wrong SHA-1"));
}

TEST_F(Installer, IsRefusedUnlessItMatchesAPublishedDigest)
{
    const auto url = publish({}).url;

    // The digest file holds the digest, two blanks and a file name. The three cases are a digest
    // of other content, an empty answer and no answer, and each has its own message.
    stand_in.serve(url + ".sha1", digest_of("another file") + "  installer.jar\n");
    EXPECT_THAT(failure(), HasSubstr("Failed to download the installer for forge: The installer does not match"));
    stand_in.serve(url + ".sha1", "");
    EXPECT_THAT(failure(), HasSubstr("publishes no valid SHA-1"));
    stand_in.reply(url + ".sha1", {.status = 404});
    EXPECT_THAT(failure(), HasSubstr("publishes no SHA-1"));
    EXPECT_FALSE(fs::exists(libraries));
}

TEST_F(Installer, CannotLeaveItsFolders)
{
    // Each case puts a climbing path in another place: a member, the profile's document, a data
    // file with a backslash, an artifact path, a coordinate and a declared output. The dots of a
    // group turn into slashes, so the coordinate has to climb in its second field.
    const std::pair<std::function<void(InstallerParts&)>, const char*> cases[]{
        {[](auto& parts) { parts.members["../../../escaped"] = "x"; }, "member is outside the workspace"},
        {[](auto& parts) { parts.profile["json"] = "/../../../escaped"; }, "member is outside the workspace"},
        {[](auto& parts) { parts.profile["data"]["BINPATCH"]["client"] = "/..\\escaped"; }, "outside the workspace"},
        {[](auto& parts) { parts.profile["libraries"][0]["downloads"]["artifact"]["path"] = "../../escaped"; },
         "Invalid install dependency in install profile libraries[0]: Library path is outside"},
        {[](auto& parts) { parts.profile["data"]["PATCHED"]["client"] = "[g:../../..:escaped]"; },
         "outside the libraries directory"},
        {[](auto& parts) { parts.profile["processors"][1]["outputs"]["{ROOT}/../escaped"] = "'0'"; },
         "Output is outside the game directory"},
    };
    for (const auto& [edit, message] : cases) {
        publish({.edit = edit});
        EXPECT_THAT(failure(), HasSubstr(message));
    }
    publish({.form = InstallerForm::Legacy,
             .edit = [](InstallerParts& parts) { parts.profile["install"]["path"] = "g:../../..:escaped"; }});
    EXPECT_THAT(failure(), HasSubstr("outside the libraries directory"));

    EXPECT_THAT(files_under(folder.path()), Not(Contains(HasSubstr("escaped"))));
    // The bad output belongs to the second processor, yet the first must not have run either, so
    // the outputs are checked before any processor starts.
    EXPECT_FALSE(fs::exists(game / "processor-runs.txt"));
}

TEST_F(Installer, OfFarMoreMembersThanAnyRealOneLeavesNothing)
{
    // As many as a shaded jar holds, which the plugins may unpack but no installer needs.
    publish({.edit = [](InstallerParts& parts) {
        // The members are empty, so it is their number and not their content that reaches the
        // limit.
        for (std::uint64_t i = 0; i < 33'472; ++i)
            parts.members[fmt::format("maven/org/example/filler/{}", i)] = "";
    }});
    EXPECT_THAT(failure(), HasSubstr("more than the 8.0 MiB allowed"));
    EXPECT_FALSE(fs::exists(libraries));
}

TEST_F(Installer, SaysWhatIsWrongWithItsDocuments)
{
    const std::pair<std::function<void(InstallerParts&)>, const char*> cases[]{
        {[](auto& parts) { parts.profile["minecraft"] = "1.19"; }, "The installer is for Minecraft 1.19, not 1.20.1."},
        {[](auto& parts) { parts.profile["spec"] = 2; }, "Unsupported install profile format: 2"},
        {[](auto& parts) { parts.version["libraries"][1] = 7; }, "in version manifest libraries[1]"},
        {[](auto& parts) { parts.profile["data"].erase("MC_EXTRA"); }, "Unknown processor variable: MC_EXTRA"},
        {[](auto& parts) {
             // Both folders are unpacked to the same place in the libraries, so a.jar would have
             // two different contents.
             parts.members = {{"maven/a.jar", "1"}, {"libraries/a.jar", "2"}};
         },
         "Conflicting"},
    };
    for (const auto& [edit, message] : cases) {
        publish({.edit = edit});
        EXPECT_THAT(failure(), HasSubstr(message));
    }
    publish(
        {.form = InstallerForm::Legacy, .edit = [](InstallerParts& parts) { parts.version.erase("inheritsFrom"); }});
    EXPECT_THAT(failure(), HasSubstr("too old"));
}

TEST(ProcessorValue, IsACoordinateALiteralOrATextWithVariables)
{
    // ROOT itself contains "{x}", which must survive: a value that was put in is not searched for
    // variables again. Quotes make the text literal, so '{SIDE}' keeps its braces.
    const auto resolve = [](const char* value) {
        return resolve_processor_value(value, {{"ROOT", "/game{x}"}, {"SIDE", "client"}}, "/libraries/");
    };
    EXPECT_EQ(resolve("[a.b:c:1:maps@tsrg.lzma]"), "/libraries/a/b/c/1/c-1-maps.tsrg.lzma");
    EXPECT_EQ(resolve("'{SIDE}'"), "{SIDE}");
    EXPECT_EQ(resolve("{ROOT}/{SIDE}.jar"), "/game{x}/client.jar");
    EXPECT_THROW(resolve("{ROOT"), LoaderInstallError);
    EXPECT_THROW(resolve("[a:b]"), LoaderInstallError);
}

} // namespace
} // namespace brackwood::forge_like
