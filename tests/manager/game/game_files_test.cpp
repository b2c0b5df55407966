#include "core_lib/common/temporary_folder.hpp"
#include "manager/widget/widget_manager.hpp"
#include "support/claim_holder.hpp"
#include "support/expect.hpp"
#include "support/fake_loaders.hpp"
#include "support/playable_game.hpp"

namespace brackwood {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::Field;
using ::testing::SizeIs;
using ::testing::StartsWith;

auto finished_row(const std::string& name)
{
    return AllOf(Field(&RecordedTask::name, name), Field(&RecordedTask::finished, true));
}

// The error is a matcher, so a caller can pass a plain string for an exact match or HasSubstr for
// a part.
auto failed_row(const std::string& name, const ::testing::Matcher<std::string>& error)
{
    return AllOf(Field(&RecordedTask::name, name), Field(&RecordedTask::finished, false),
                 Field(&RecordedTask::error, error));
}

class GameFiles : public ::testing::Test, public PlayableGame {
protected:
    GameFileManager& files = game().game_file();
    UiRecorder& ui = app.ui();
    const fs::path root = app.game_dir();
    // Built from root, so it has to stay declared below it.
    const LibrariesJob libraries{VERSION, root / "libraries", root / "natives"};
};

// Each refusal costs one request. The slow library fails in the first pass and in attempts 1 and 2
// and arrives in attempt 3, which makes 4 requests; the quick one arrives in attempt 1, which
// makes 2. More for the quick one would mean that later rounds fetch files already there.
TEST_F(GameFiles, RetriesOnlyWhatStillFailsInUpToThreeRounds)
{
    const auto& [slow, quick] = std::tie(version.libraries.at(0), version.libraries.at(1));
    stand_in.refuse(slow.url, 3);
    stand_in.refuse(quick.url, 1);
    ui.answer(true);
    std::vector<QString> lines;
    // Ends the connection when it is destroyed. Declared after lines, it goes first, so the lambda
    // cannot write to a vector that is gone.
    const QObject listener;
    QObject::connect(&app.widget_manager().download_signal, &DownloadSignal::log, &listener,
                     [&](const QString& line) { lines.push_back(line); });

    EXPECT_TRUE(files.download_libraries(libraries));

    EXPECT_THAT(split(ui.questions().at(0).details, '\n'),
                UnorderedElementsAre(posix_path(root / slow.path), posix_path(root / quick.path)));
    EXPECT_EQ(stand_in.count(slow.url), 4);
    EXPECT_EQ(stand_in.count(quick.url), 2);
    EXPECT_THAT(lines,
                ElementsAre("Attempt 1/3", to_qt("Downloaded " + posix_path(root / quick.path) + "."), "Attempt 2/3",
                            "Attempt 3/3", to_qt("Downloaded " + posix_path(root / slow.path) + ".")));
    // The first row ends as finished although its first pass left two files missing, because the
    // retries brought them in.
    EXPECT_THAT(ui.tasks(),
                ElementsAre(finished_row("Downloading dependencies..."), finished_row("Redownloading 2 files.")));
}

TEST_F(GameFiles, NamesTheLibraryThatNeverArrives)
{
    const auto& library = version.libraries.at(0);
    stand_in.refuse(library.url);
    ui.answer(true);

    EXPECT_FALSE(files.download_libraries(libraries));

    // One request from the first pass and one from each retry round.
    EXPECT_EQ(stand_in.count(library.url), 1 + MAX_DOWNLOAD_ATTEMPTS);
    EXPECT_THAT(ui.tasks(), ElementsAre(failed_row("Downloading dependencies...", HasSubstr(library.path)),
                                        failed_row("Redownloading 1 files.", "1 files still failed after retries.")));
    EXPECT_THAT(ui.errors(), ElementsAre("Unable to download dependencies for version 1.21"));
}

// The same refused asset gives two outcomes: by default the job succeeds with a warning, with
// allow_missing off it fails with an error.
TEST_F(GameFiles, MissingAssetsFailTheJobOnlyWhenTheyAreNotAllowed)
{
    stand_in.refuse(version.assets.at(0).url);

    EXPECT_TRUE(files.download_assets({VERSION, root / "assets"}));
    EXPECT_THAT(ui.warnings(), ElementsAre("Some assets could not be downloaded. They are not required to launch the "
                                           "game, but missing assets may cause texture issues while you play. (Allow "
                                           "missing assets flag is enabled)"));

    EXPECT_FALSE(
        files.download_assets({.target_version = VERSION, .assets_dir = root / "assets", .allow_missing = false}));
    EXPECT_THAT(ui.errors(), ElementsAre(HasSubstr("play. Try relaunching to download them automatically.")));
    EXPECT_THAT(ui.tasks(), ElementsAre(finished_row("Downloading assets"),
                                        failed_row("Downloading assets", "Some assets could not be downloaded.")));
}

// The refused asset arrives only in the retry, so the full number of files under assets/virtual
// shows that the copies are made after it and not from what the first pass had.
TEST_F(GameFiles, MakesAnOldVersionsAssetCopiesAfterARetry)
{
    const auto old = publish({.id = "1.6.4", .era = Era::Legacy});
    stand_in.refuse(old.assets.at(0).url, 1);
    ui.answer(true);

    EXPECT_TRUE(files.download_assets({"1.6.4", root / "assets"}));

    EXPECT_THAT(ui.questions(), SizeIs(1));
    EXPECT_THAT(files_under(root / "assets/virtual"), SizeIs(old.assets.size() + 1));
}

TEST_F(GameFiles, TakesADamagedDownloadOnlyWhenVerifyingIsOff)
{
    // Stays in force for both calls, so the setting alone changes the result.
    stand_in.serve(version.client.url, "damaged");
    const ClientJob client{VERSION, root / "client.jar"};

    EXPECT_FALSE(files.download_client(client));
    EXPECT_THAT(ui.errors(), ElementsAre("Unable to download client for version 1.21"));
    EXPECT_FALSE(path_exists(client.core_file_path));

    app.configure<GameSettings>([](GameSettings& settings) { settings.verify_hash_on_download = false; });
    EXPECT_TRUE(files.download_client(client));
    EXPECT_THAT(ui.tasks().back().status, testing::MatchesRegex(R"(Downloading client\.jar\.[a-z0-9]{8})"))
        << "The row names the file being written, the jar's staged sibling.";
}

TEST_F(GameFiles, AnswersARequestHoweverItsJobEnds)
{
    // Throws from the overridden method to show that start_task catches what a job throws and
    // hands it back through the request.
    struct Throwing : GameFileManager {
        using GameFileManager::GameFileManager;
        bool download_client(const ClientJob&) override { throw ValueError("no client today"); }
    } throwing(app, game().manifest(), game().java());
    const auto outcome_of = [&](const GameFileJob& job) {
        const auto request = std::make_shared<GameFileDownloadRequest>(job);
        // The wait comes first, since value() below needs the answer to be there already.
        throwing.start_task(request).wait();
        return request->result().value();
    };
    const LogRecorder log;

    EXPECT_EQ(message_of(std::get<std::exception_ptr>(outcome_of(ClientJob{}))), "no client today");
    EXPECT_THAT(log.text(), HasSubstr("Game file task failed"));

    // An ordinary failure answers with false and no exception. Version 0.0 is not published here,
    // and the job stops before it opens a task row.
    EXPECT_FALSE(std::get<bool>(outcome_of(AssetsJob{"0.0", root / "assets"})));
    EXPECT_EQ(ui.errors().back(), "Unable to download assets for version 0.0, failed to fetch version manifest.");
    EXPECT_THAT(ui.tasks(), IsEmpty());
}

class LoaderInstallation : public GameFiles {
protected:
    static constexpr const char* BUILD = "1.21-51.0.1";

    /// The stage and the report of the failure.
    std::pair<std::string, std::string> failure_of(const std::string& loader, const std::string& game_version)
    {
        // Stays a pair of empty strings if the callback is never called, and then the caller's
        // match on the stage fails.
        std::pair<std::string, std::string> failure;
        const auto note = [&](const std::string& stage, const std::string& report) { failure = {stage, report}; };
        EXPECT_FALSE(files.install_forge_like_version(loader, game_version, BUILD, {.error_callback = note}));
        // With an error_callback the report goes there and not to the UI. Without one it does
        // reach the UI, as the last test of this fixture shows.
        EXPECT_THAT(ui.errors(), IsEmpty());
        EXPECT_TRUE(fs::is_empty(temp.path()));
        EXPECT_THAT(game().manifest().list_cached_profile_versions(),
                    Not(Contains(Field(&AvailableVersion::source, "modded"))));
        return failure;
    }

    static auto failure(const std::string& stage, const std::string& text)
    {
        return ::testing::Pair(stage, HasSubstr(text));
    }

    FakeLoaders loaders{stand_in};
    TempDir temp;
    // Declared after temp, whose path it needs. On POSIX systems the standard library looks in
    // TMPDIR for the temporary directory, so stray files put there would show up in temp.
    ScopedVariable temp_variable{"TMPDIR", temp.path().string()};
};

TEST_F(LoaderInstallation, GoesThroughElevenStagesToAVersionThatLaunches)
{
    // Publishes the version again with a Java runtime of its own, so that the 77.0.1 in the launch
    // report can be traced to it.
    publish({.id = VERSION, .java_version = runtimes.publish("delta", "77.0.1")});
    const auto installer = loaders.publish_installer({.game_version = VERSION, .build = BUILD});
    std::vector<std::string> stages;

    const auto installed = files.install_forge_like_version(
        "forge", VERSION, BUILD, {.status_callback = [&](const std::string& stage) { stages.push_back(stage); }});

    ASSERT_TRUE(installed) << join(ui.errors(), "\n");
    EXPECT_THAT(stages,
                ElementsAre("validating installation request", "loading the vanilla manifest",
                            "preparing the installer", "preparing Java runtime", "downloading the Minecraft client",
                            "copying embedded artifacts", "downloading installer dependencies",
                            "running installer processors", "verifying installed artifacts",
                            "cleaning installer workspace", "saving the loader manifest"));
    EXPECT_EQ(installed->vanilla["id"], VERSION);
    EXPECT_EQ(installed->manifest["loader"], "forge");
    EXPECT_TRUE(installed->manifest.contains("forgeInstall"));
    EXPECT_EQ(read_json_file(root / "cache/version_manifests" / (installer.version_id + ".json")), installed->manifest);
    EXPECT_THAT(ui.tasks(), ElementsAre(finished_row("Installing forge 1.21-51.0.1")));
    EXPECT_THAT(ui.questions(), IsEmpty());
    EXPECT_TRUE(fs::is_empty(temp.path()));

    // The game folder has a space and characters outside ASCII, and the launched process must
    // still report exactly that directory.
    const auto profile = add_profile({.version_id = installer.version_id, .game_dir = app.work_dir() / "我的 世界"});
    const auto report = play(profile);
    EXPECT_EQ(report.option("--loader"), "forge");
    EXPECT_EQ(report.option("--accessToken"), player.access_token());
    EXPECT_EQ(report.directory, profile.game_dir);
    EXPECT_THAT(report.classpath, Contains(posix_path(root / "libraries" / installer.loader_library)));
    EXPECT_THAT(report.jvm, Contains("-Dfake.java=77.0.1"));

    // With the server offline, an equal argument list shows that what the launch needs is already
    // on disk.
    stand_in.set_offline(true);
    EXPECT_EQ(play(profile).arguments, report.arguments);
}

TEST_F(LoaderInstallation, WorksInTheLaunchersOwnFolderAndClearsWhatAKilledOneLeft)
{
    loaders.publish_installer({.game_version = VERSION, .build = BUILD});
    const auto workspaces = app.temp_dir() / "installers";
    const ClaimHolder killed({"folder", workspaces.string()});
    const auto left = killed.made().filename().string();
    killed.kill();
    // No record names it, so it may be anyone's.
    const std::string unclaimed = "forge-install-abcdefgh/extracted/install_profile.json";
    write_file(workspaces / unclaimed, "{}");
    // Lives until the end of the test, so its folder is in use during the installation and must
    // survive the clearing.
    const TemporaryFolder running("forge-install-", workspaces);
    const auto own =
        write_file(running.path() / "installer.jar", "part").lexically_relative(workspaces).generic_string();
    std::vector<std::string> during;
    // The installation removes its own workspace before it returns, so the folder has to be looked
    // at while the processors run.
    const auto look = [&](const std::string& stage) {
        if (stage == "running installer processors")
            during = files_under(workspaces);
    };

    ASSERT_TRUE(files.install_forge_like_version("forge", VERSION, BUILD, {.status_callback = look}));

    // More than two files means that something besides own and unclaimed is there: the
    // installation's own workspace. The killed one's folder is already gone by this stage.
    EXPECT_THAT(during, AllOf(Contains(own), Not(Contains(HasSubstr(left))), testing::SizeIs(testing::Gt(2))));
    EXPECT_THAT(files_under(workspaces), testing::UnorderedElementsAre(unclaimed, own))
        << "Only the killed one's workspace goes.";
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(LoaderInstallation, InstallsAnInstallerThatUnpacksFarPastItsSize)
{
    // Only the disk's room bounds an unpacking, and content of zeros deflates a thousandfold.
    const auto pad = [](InstallerParts& parts) { parts.members["data/padding.bin"] = std::string(32 << 20, '\0'); };
    // The padding is 32 << 20 bytes, or 32 MiB, which at a thousandfold packs into about 32 KiB.
    loaders.publish_installer({.game_version = VERSION, .build = BUILD, .edit = pad});
    EXPECT_TRUE(files.install_forge_like_version("forge", VERSION, BUILD));
}

// Loader names are case-sensitive, and a version that holds a path is refused. Both are turned
// down before the first request and before a task row opens.
TEST_F(LoaderInstallation, RefusesABadRequestBeforeAnythingIsFetched)
{
    EXPECT_THAT(failure_of("Forge", VERSION), failure("validating installation request", "Unsupported loader: Forge"));
    EXPECT_THAT(failure_of("forge", "../1"),
                failure("validating installation request", "Invalid Minecraft version: ../1"));
    EXPECT_EQ(stand_in.count(), 0);
    EXPECT_THAT(ui.tasks(), IsEmpty());
}

TEST_F(LoaderInstallation, NeverLetsAnInstallerChooseAnotherVersionsDocument)
{
    // The first ID is the vanilla version's own, under which the loader's manifest would take the
    // vanilla one's place; the second would lead out of the manifest folder.
    for (const auto& [id, text] : {std::pair(VERSION, "does not inherit from the expected Minecraft version."),
                                   {"../../escape", "Invalid loader version ID: ../../escape"}}) {
        const auto rename = [id = id](InstallerParts& parts) { parts.version["id"] = id; };
        loaders.publish_installer({.game_version = VERSION, .build = BUILD, .edit = rename});

        EXPECT_THAT(failure_of("forge", VERSION), failure("preparing the installer", text));
        EXPECT_EQ(read_file(root / version.manifest.path), version.manifest.content);
    }
}

TEST_F(LoaderInstallation, AFailureNamesItsStageAndLeavesNoVersion)
{
    // Two faults are set at once. The refused dependencies belong to the earlier stage and hide
    // the failing processor until mend() lifts the refusal.
    loaders.publish_installer({.game_version = VERSION, .build = BUILD, .processor_fails = true});
    stand_in.refuse("https://maven.minecraftforge.net/org/example/");
    EXPECT_THAT(failure_of("forge", VERSION),
                failure("downloading installer dependencies", "Unable to download installer dependencies."));
    EXPECT_THAT(ui.questions(), ElementsAre(Field(&RecordedQuestion::title, "Redownload")));

    stand_in.mend();
    EXPECT_THAT(failure_of("forge", VERSION), failure("running installer processors", "The patch does not apply"));

    // Drops what the two calls above recorded, so that the last checks see one installation only.
    ui.clear();
    EXPECT_FALSE(files.install_forge_like_version("forge", VERSION, BUILD));
    const auto message =
        StartsWith("Unable to install forge 1.21-51.0.1 for Minecraft 1.21 while running installer processors:\n");
    EXPECT_THAT(ui.errors(), ElementsAre(message));
    EXPECT_THAT(ui.tasks(), ElementsAre(failed_row("Installing forge 1.21-51.0.1", message)));
}

} // namespace
} // namespace brackwood
