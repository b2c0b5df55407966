/*
 * Runs whole launches against stand_in, which plays the network, and checks what the started game
 * reports about its command line, which files and requests a launch leaves behind, and what the
 * player was asked or told. A test first publishes a version and adds a profile, then sets up
 * faults in stand_in or queues answers in ui, and then calls play() for a launch that must work or
 * failure_of() for one that must not. Answers and faults have to be in place before the launch
 * that meets them. Request counts and recorded questions add up over a test, so tests clear them
 * between launches where a later check counts anew.
 */
#include "core_lib/common/process.hpp"
#include "core_lib/game/authentication.hpp"
#include "core_lib/game/mod/fabric.hpp"
#include "core_lib/game/version_list.hpp"
#include "manager/accounts/account_manager.hpp"
#include "support/expect.hpp"
#include "support/fake_loaders.hpp"
#include "support/playable_game.hpp"

namespace brackwood {
namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::Field;
using ::testing::IsSupersetOf;
using ::testing::SizeIs;
using ::testing::StartsWith;

// PlayableGame is a base and not a member because its constructor has to finish first: the
// references at the end of this class bind to the app and the game that it holds.
class Launch : public ::testing::Test, public PlayableGame {
protected:
    Launch() : PlayableGame({.work_dir = work_dir()}) {}

    /// With a blank and non-ASCII letters, and fresh for each test.
    static fs::path work_dir()
    {
        // Made at the first call and shared by the tests of one run. The random folder below it
        // keeps them apart, but also means that a second call gives another path, so tests reach
        // their own folder through app.work_dir().
        static const TempDir folder;
        return folder / random_id() / "遊戲 résumé";
    }

    // Launches a profile that must not start and hands back the message. The checks are EXPECT and
    // not ASSERT because ASSERT needs a function that returns void. A launch without a message
    // gives an empty string, which then fails the caller's comparison as well. Each call also
    // checks that the failed launch does not leave its profile marked as running.
    std::string failure_of(const LaunchProfile& profile)
    {
        const auto result = launch(profile);
        EXPECT_FALSE(result.process);
        EXPECT_FALSE(launcher.is_profile_running(profile.profile_id));
        return result.error_message.value_or("");
    }

    LaunchProfile profile_of(const VersionRecipe& recipe)
    {
        publish(recipe);
        return add_profile({.version_id = recipe.id});
    }

    std::vector<std::string> question_titles() const
    {
        std::vector<std::string> titles;
        for (const auto& question : ui.questions())
            titles.push_back(question.title);
        return titles;
    }

    // Bound once for the life of the test. The root is a copy of the path, so it stays usable
    // after a test deletes the directory itself.
    LaunchManager& launcher = game().launch();
    UiRecorder& ui = app.ui();
    const fs::path root = app.game_dir();
};

TEST_F(Launch, GoesFromAnEmptyDirectoryToTheGameAndThenNeedsNoNetwork)
{
    const LogRecorder log;
    // The single quotes keep the blank inside one argument: the text splits into -Xmx64m and
    // -Dmotto=two words, which are two entries and not three. The game directory has a blank and
    // non-ASCII letters so that a fault in quoting or encoding shows up in --gameDir.
    const auto profile = add_profile({.game_dir = app.work_dir() / "我的 世界",
                                      .java_args = "-Xmx64m '-Dmotto=two words'",
                                      .resolution = WindowSize{854, 480}});
    // Deleted after the profile is added, so the launch itself has to create every folder again.
    // The one yes is for the question about the missing version document.
    fs::remove_all(root);
    ui.answer(true);

    const auto report = play(profile);

    EXPECT_THAT(question_titles(), ElementsAre("Missing version manifest"));
    EXPECT_THAT(ui.tasks(), AllOf(SizeIs(3), Each(Field(&RecordedTask::finished, true))));
    EXPECT_EQ(report.directory, profile.game_dir);
    const std::map<std::string, std::string> options{{"--username", player.name},
                                                     {"--uuid", player.id},
                                                     {"--accessToken", player.access_token()},
                                                     {"--version", VERSION},
                                                     {"--gameDir", profile.game_dir},
                                                     {"--assetsDir", root / "assets"},
                                                     {"--width", "854"},
                                                     {"--height", "480"}};
    for (const auto& [name, value] : options)
        EXPECT_EQ(report.option(name), value) << name;
    EXPECT_THAT(report.jvm, IsSupersetOf({"-Xmx64m", "-Dmotto=two words"}));
    // The extra entry is the client jar, which has to come last, after the libraries.
    EXPECT_THAT(report.classpath, SizeIs(version.libraries.size() + 1));
    EXPECT_EQ(report.classpath.back(), root / version.client.path);
    for (const auto& files : {version.libraries, version.assets}) {
        for (const auto& file : files)
            EXPECT_EQ(read_file(root / file.path), file.content);
    }
    // The log has to hold the command with a placeholder where the token was. The second matcher
    // then looks for the token's mark anywhere else in the log of this launch.
    EXPECT_THAT(log.text(), AllOf(HasSubstr("'--accessToken', '<access token>'"), Not(HasSubstr(TOKEN_MARK))));

    // Both records start again from nothing, so that the zero requests and the empty task list
    // speak of the second launch alone.
    ui.clear();
    stand_in.forget_requests();
    EXPECT_EQ(play(profile).arguments, report.arguments);
    EXPECT_EQ(stand_in.count(), 0);
    EXPECT_THAT(ui.tasks(), IsEmpty());

    // Offline and with a version document 1000 hours old, the launch still has to give the same
    // arguments without a question. A direct request through the manifest manager treats a
    // document as old after one hour, so a launch must not depend on that limit.
    stand_in.set_offline(true);
    fs::last_write_time(root / version.manifest.path, fs::file_time_type::clock::now() - 1000h);
    EXPECT_EQ(play(profile).arguments, report.arguments);
    EXPECT_THAT(ui.questions(), IsEmpty());
}

TEST_F(Launch, RunsAFabricVersionOnItsParentsJarAndRebuildsItsDeletedDocument)
{
    FakeLoaders loaders(stand_in);
    auto document = loaders.publish_build({.game_version = VERSION, .build = "0.16.0"});
    // Checks that placeholders inside a loader's own JVM arguments are filled in too: with the
    // separator of this platform, a${classpath_separator}b becomes a:b.
    document["arguments"]["jvm"].push_back("-Dmodules=a${classpath_separator}b");
    const auto id = display_text(document["id"]);
    // Saves the document as an installed version. The handler stands for the loader's download and
    // answers with the document and, as the second part, no text.
    ASSERT_TRUE(game().manifest().get_cached_custom_version_manifest(
        id, [&](const std::string&) { return std::pair(document, std::optional<std::string>()); }));
    const auto profile = add_profile({.version_id = id});

    const auto report = play(profile);

    EXPECT_EQ(report.option("--loader"), "fabric");
    EXPECT_EQ(report.option("--version"), id);
    EXPECT_THAT(report.classpath, Contains(HasSubstr("fabric-loader-0.16.0.jar")));
    // The jar is the parent's, as the loader's version has none of its own, while the natives
    // folder checked below carries the loader version's id.
    EXPECT_EQ(report.classpath.back(), root / version.client.path);
    EXPECT_THAT(report.jvm, AllOf(Contains("-Dmodules=a:b"), Contains(HasSubstr("versions/" + id + "/natives"))));
    EXPECT_THAT(report.arguments, Not(Contains("--width")));

    // The text is kept before the file goes, so that the rebuilt one can be compared byte for
    // byte. With stand_in offline, the content can come only from a copy on disk.
    const auto path = game().manifest().get_specific_version_manifest_path(id);
    const auto saved = read_file(path);
    fs::remove(path);
    stand_in.set_offline(true);
    // No yes is queued yet, so the launch ends with the unresolved document. The same launch with
    // a yes then rebuilds it and runs with unchanged arguments.
    EXPECT_EQ(failure_of(profile), "Unable to resolve version manifest: " + id);
    ui.answer(true);
    EXPECT_EQ(play(profile).arguments, report.arguments);
    EXPECT_EQ(read_file(path), saved);
}

TEST_F(Launch, TakesALibraryWithoutADigestOnlyWhenItIsAnArchive)
{
    FakeLoaders loaders(stand_in);
    const auto document = loaders.publish_build({.game_version = VERSION, .build = "0.16.0"});
    const auto id = display_text(document["id"]);
    ASSERT_TRUE(game().manifest().get_cached_custom_version_manifest(
        id, [&](const std::string&) { return std::pair(document, std::optional<std::string>()); }));
    const auto profile = add_profile({.version_id = id});
    // A lambda and not a stored list, because each use has to look at the disk again. Other
    // libraries are left out, since they may be there already when the loader's jar fails.
    const auto loader_jars = [&] {
        return files_under(root / "libraries") |
               std::views::filter([](const auto& name) { return name.find("fabric-loader") != std::string::npos; });
    };

    // A page of HTML in place of the jar, for one request. Without a digest only the content can
    // give it away, and nothing of it may stay under libraries, or the next launch could take it
    // for the real jar.
    stand_in.disturb(
        fabric::FABRIC_MAVEN_URL, [](Reply& reply) { reply.body = "<html>Moved</html>"; }, 1);
    EXPECT_THAT(failure_of(profile),
                StartsWith("Unable to launch game due to certain dependencies download failure.\n"));
    EXPECT_TRUE(std::ranges::empty(loader_jars()));

    // Cut short with no length to show it, and then whole on the second try.
    stand_in.disturb(
        fabric::FABRIC_MAVEN_URL,
        [](Reply& reply) {
            // Half of a real archive, sent without a length, so the transfer looks complete and
            // only the check of the archive can refuse it. The fault lasts for one request, so the
            // download after the yes gets the whole jar.
            reply.cut_after = reply.body.size() / 2;
            reply.unframed = true;
        },
        1);
    ui.answer(true);
    EXPECT_THAT(play(profile).classpath, Contains(HasSubstr("fabric-loader-0.16.0.jar")));
    // One question from each launch: the first went without a yes and failed, the second was
    // answered and went on.
    EXPECT_THAT(question_titles(), ElementsAre("Redownload", "Redownload"));
}

TEST_F(Launch, RefusesALoaderDocumentWithoutAMainClassOfItsOwn)
{
    FakeLoaders loaders(stand_in);
    const std::pair<const char*, std::function<void(Json&)>> cases[] = {
        {"0.16.0", [](Json& document) { document["mainClass"] = ""; }},
        {"0.16.1", [](Json& document) { document.erase("mainClass"); }},
    };
    // The blank and the missing main class must be treated alike. Both documents are accepted when
    // they are saved, as the ASSERT shows, so the refusal has to come from the launch. The edit
    // comes before the id is read and the document is handed over, so that the damaged form is the
    // one saved.
    for (const auto& [build, edit] : cases) {
        auto document = loaders.publish_build({.game_version = VERSION, .build = build});
        document["loader"] = "fabric";
        edit(document);
        const auto id = display_text(document["id"]);
        ASSERT_TRUE(game().manifest().get_cached_custom_version_manifest(
            id, [&](const std::string&) { return std::pair(document, std::optional<std::string>()); }));
        EXPECT_EQ(failure_of(add_profile({.version_id = id})), "Main class does not exist in manifest.") << build;
    }
}

TEST_F(Launch, GivesAVeryOldVersionItsResourcesWhereItRunsAndHidesItsSession)
{
    const auto& sound = version.assets.at(0).content;
    // The index maps the readable name sound/step.ogg to an object known by digest and size. It
    // uses the content of an asset that is published already, so only the index itself has to be
    // served.
    const Json index{{"map_to_resources", true},
                     {"objects", {{"sound/step.ogg", {{"hash", digest_of(sound)}, {"size", sound.size()}}}}}};
    stand_in.serve("https://files.example.org/pre-1.6.json", index.dump());
    publish({.id = "1.5.2", .era = Era::Legacy, .edit = [&](Json& document) {
                 // The digest has to be taken from the same dump that is served, or the index
                 // would be refused as altered. The argument line is a single string, and its
                 // ${game_assets} is expected to become the resources folder inside the game
                 // directory.
                 document["assetIndex"] = {{"id", "pre-1.6"},
                                           {"url", "https://files.example.org/pre-1.6.json"},
                                           {"sha1", digest_of(index.dump())}};
                 document["minecraftArguments"] = "--session ${auth_session} --assetsDir ${game_assets}";
             }});
    const auto profile = add_profile({.version_id = "1.5.2", .game_dir = app.work_dir() / "isolated"});
    const LogRecorder log;

    const auto report = play(profile);

    // The file has to lie under its readable name in the profile's own directory, and not in the
    // shared root, where profiles with separate directories would not find it.
    EXPECT_EQ(read_file(profile.game_dir / "resources/sound/step.ogg"), sound);
    EXPECT_EQ(report.option("--assetsDir"), profile.game_dir / "resources");
    EXPECT_FALSE(path_exists(root / "resources"));
    // Here the token is only a part of the value of --session, so hiding the value of
    // --accessToken alone would not keep it out of the log.
    EXPECT_THAT(report.option("--session"), HasSubstr(player.access_token()));
    EXPECT_THAT(log.text(), Not(HasSubstr(TOKEN_MARK)));
}

TEST_F(Launch, RepairsADamagedLibraryOnlyWhileVerifyingButADamagedClientAlways)
{
    const auto profile = add_profile();
    // A full launch first, so that everything is in place and the two files written next are the
    // only ones that differ from what was published.
    play(profile);
    const auto& library = version.libraries.at(0);
    // The replacement is a sound archive with other content, so only its digest differs. That
    // stands for a library that the player changed on purpose.
    write_file(root / library.path, make_zip({{"patched", "by the player"}}));
    write_file(root / version.client.path, "damaged");
    stand_in.forget_requests();

    app.configure<GameSettings>([](GameSettings& settings) { settings.verify_hash_on_launch = false; });
    play(profile);
    // With verification off, the client is the single request: the changed library stays as it is,
    // while the damaged client is fetched all the same. With verification on, the library gets its
    // published content back.
    EXPECT_THAT(stand_in.requests(), ElementsAre(Field(&Request::url, version.client.url)));

    app.configure<GameSettings>([](GameSettings& settings) { settings.verify_hash_on_launch = true; });
    play(profile);
    EXPECT_EQ(read_file(root / library.path), library.content);
}

TEST_F(Launch, OffersAFailedDownloadAgainAndThenCompletes)
{
    const auto profile = add_profile();
    // Two refusals are used up one for each launch. The first launch meets the first, asks, gets
    // no yes and fails. The second meets the other, asks, gets its yes, and its next download
    // succeeds. Hence two questions in all.
    stand_in.refuse(version.libraries.at(0).url, 2);
    EXPECT_THAT(failure_of(profile),
                StartsWith("Unable to launch game due to certain dependencies download failure.\n"));

    ui.answer(true);
    EXPECT_EQ(play(profile).option("--username"), player.name);
    EXPECT_THAT(question_titles(), ElementsAre("Redownload", "Redownload"));
}

TEST_F(Launch, NamesTheNativesJarThatTheArchiveReaderRefusesAndWhy)
{
    const auto broken = vendor.publish_artifact("org.lwjgl:lwjgl:3.3.3:natives-linux", "no archive at all");
    const auto profile = profile_of({.id = "natives-test", .edit = [&](Json& document) {
                                         // Swaps the artifact of the natives library alone, so
                                         // that the other libraries stay sound and the failure can
                                         // be laid to this jar.
                                         for (auto& library : document["libraries"]) {
                                             if (display_text(library["name"]).ends_with(":natives-linux"))
                                                 library["downloads"]["artifact"] = broken;
                                         }
                                     }});

    const auto failure = failure_of(profile);
    EXPECT_THAT(failure, StartsWith("Unable to launch game due to certain dependencies download failure.\n"));
    EXPECT_THAT(failure, HasSubstr(display_text(broken["path"])));
    // The request shows that the jar was really asked for, so the message is about the content
    // that came and not about a download that was never tried.
    EXPECT_THAT(stand_in.requests(), Contains(Field(&Request::url, display_text(broken["url"]))));
}

TEST_F(Launch, StopsAFileThatGoesOnPastTheSizeThatItsDocumentGives)
{
    const auto profile = add_profile();
    // Serves a file without end during one launch, then checks the disk and returns the log of
    // that launch. The fault has no count and holds until mend(), so repeats within the launch
    // meet it too. Neither the target nor a partial file, named after the target with a dot and
    // more, may be left.
    const auto endless = [&](const PublishedFile& file, const std::function<void()>& launch) {
        const LogRecorder log;
        stand_in.disturb(file.url, [](Reply& reply) { reply.endless = true; });
        launch();
        stand_in.mend();
        const auto target = root / file.path;
        EXPECT_FALSE(path_exists(target));
        EXPECT_THAT(files_under(target.parent_path()), Each(Not(StartsWith(target.filename().string() + "."))));
        return log.text();
    };

    // The order follows the checks: once mend() has run, the next launch can get the client and go
    // on to the library, and then to the asset.
    endless(version.client, [&] { EXPECT_EQ(failure_of(profile), "Unable to launch game. Client download failed."); });
    const auto library = version.libraries.at(0);
    // The limit in the log is the size that the document gives, so the transfer has to stop there
    // and not at some general maximum.
    EXPECT_THAT(endless(library,
                        [&] {
                            EXPECT_THAT(failure_of(profile),
                                        StartsWith("Unable to launch game due to certain dependencies download "
                                                   "failure.\n"));
                        }),
                HasSubstr(fmt::format("goes on past {} bytes", library.content.size())));
    // The game goes without an asset that cannot be had.
    const auto asset = version.assets.at(0);
    EXPECT_THAT(endless(asset, [&] { play(profile); }),
                HasSubstr(fmt::format("goes on past {} bytes", asset.content.size())));
}

TEST_F(Launch, EndsWithTheTextOfTheStepThatFailed)
{
    // Each block below makes one step fail and leaves the steps before it working, so the message
    // shows how far the launch came. A fault given with a count of 1 is used up by its own launch
    // and does not disturb the next.
    const auto profile = add_profile();

    // Refused for good and with the saved list gone, so the alias has nothing to be looked up in.
    // The later launches name their version by id and get past this step although the list stays
    // out of reach.
    stand_in.refuse(MOJANG_VERSION_MANIFEST_V2);
    fs::remove(game().manifest().version_manifest_path());
    EXPECT_EQ(failure_of({.version_id = "latest-release"}), "Unable to resolve the correct version id of the profile.");

    stand_in.refuse(version.client.url, 1);
    EXPECT_EQ(failure_of(profile), "Unable to launch game. Client download failed.");

    app.account_manager().set_current_account(std::nullopt);
    EXPECT_EQ(failure_of(profile), "Select a account before launching.");
    // Without an account the launch has to stop before it asks for the asset index. The account is
    // put back right after, as the remaining cases need one.
    EXPECT_EQ(stand_in.count(version.asset_index.url), 0);
    sign_in(app);

    // The saved index is cut off and its one download is refused, so neither source gives a usable
    // index.
    write_file(root / version.asset_index.path, "{");
    stand_in.refuse(version.asset_index.url, 1);
    EXPECT_EQ(failure_of(profile), "Unable to launch game due to certain assets download failure.");

    // An exception that the launch does not expect is reported with its type and text, and the
    // token inside that text has to be replaced before the player sees it.
    launcher.extra_arguments_hook.set_target(
        [&](const auto&, const auto&) -> ExtraArguments { throw ValueError("bad " + player.access_token()); });
    EXPECT_EQ(failure_of(profile), "Unable to launch. An unknown error occurred:\nValueError: bad <access token>");
}

// A launch with an account whose token is about to run out. The members are ready before the
// constructor's body runs, so expire() can use accounts there. It is a method of its own because
// ASSERT cannot be used in a constructor, and because tests call it again after a renewal.
class LaunchAfterExpiry : public Launch {
protected:
    LaunchAfterExpiry() { expire(); }

    /// Leaves half a minute, which is too little for a game.
    void expire()
    {
        ASSERT_TRUE(accounts.update_account(player.id, {.access_token_expires_at = expiry_text(utc_now() + 30s)}));
        // Saved as well, so that a reload of the accounts finds the short expiry and not the
        // earlier one.
        ASSERT_TRUE(accounts.save());
    }

    AccountManager& accounts = app.account_manager();
    const LaunchProfile profile = add_profile();
    FakeSignIn services{stand_in, player};
};

TEST_F(LaunchAfterExpiry, StartsTheGameWithTheRenewedTokenWhateverTheBackgroundRefreshDoes)
{
    // Three states of the background refresh: quick, held up for four seconds, and turned off. The
    // launch has to end with the same result in each.
    const struct {
        const char* refresher;
        bool enabled;
        std::chrono::seconds slow;
    } cases[]{{"on", true, 0s}, {"slow, and under way at the launch", true, 4s}, {"off", false, 0s}};

    int generation = 0;
    for (const auto& [refresher, enabled, slow] : cases) {
        app.configure<AccountSettings>([&](auto& settings) { settings.enable_token_updater = enabled; });
        stand_in.forget_requests();
        // Holds up the second stage of the sign-in, so that the first request to Microsoft is
        // already behind it. The launch begins only once the delayed request has arrived, which
        // makes sure that a refresh is under way. If the launch began one of its own, the count of
        // Microsoft requests below would be 2.
        if (slow > 0s) {
            stand_in.disturb(
                MINECRAFT_LOGIN_URL, [&](Reply& reply) { reply.delay = slow; }, 1);
            // As at a start, whose load sets off the background refresh.
            ASSERT_TRUE(accounts.reload().first);
            ASSERT_TRUE(wait_until([&] { return stand_in.count(MINECRAFT_LOGIN_URL) == 1; }));
        }

        // The generation goes up by exactly one in each case, 1 to 3 in this loop, so a refresh
        // too many would give another token and fail here. Then the renewed token is made to
        // expire again for the next case.
        EXPECT_EQ(play(profile).option("--accessToken"), player.access_token(++generation)) << refresher;
        EXPECT_EQ(stand_in.count(MICROSOFT_TOKEN_URL), 1) << refresher;
        expire();
    }

    // A plugin may run the whole launch on the GUI thread, which must go on serving the refresh.
    fs::remove(GameReport::file_in(profile.game_dir));
    const auto result = launcher.launch(profile);
    ASSERT_TRUE(result.success()) << result.error_message.value_or("");
    EXPECT_EQ(wait_for_exit(*result.process), 0);
    EXPECT_EQ(GameReport::await(profile.game_dir).option("--accessToken"), player.access_token(++generation));
    EXPECT_THAT(ui.errors(), IsEmpty());
}

TEST_F(LaunchAfterExpiry, FailsWithTheRefreshersOwnMessageWhichShowsNoToken)
{
    const LogRecorder log;
    // The server's answer repeats the refresh token, so it would reach both the player's message
    // and the log if the text were passed on as it came.
    const auto echo = "invalid_grant for refresh_token=" + player.refresh_token();
    stand_in.reply(MICROSOFT_TOKEN_URL, json_reply({{"error_description", echo}}, 400));

    EXPECT_EQ(failure_of(profile), "Refreshing Microsoft credentials failed (HTTP 400). The authentication request or "
                                   "session was rejected. Server message: invalid_grant for "
                                   "refresh_token=<refresh token>");
    EXPECT_THAT(log.text(), AllOf(HasSubstr("refresh_token=<refresh token>"), Not(HasSubstr(TOKEN_MARK))));
    // No report file means that no game ran with the old token.
    EXPECT_FALSE(is_file(GameReport::file_in(profile.game_dir)));
}

TEST_F(Launch, OffersAMissingJavaInstallsItAndUsesIt)
{
    const auto profile = profile_of({.id = "future", .java_version = runtimes.publish("delta", "77.0.1")});
    ui.answer(true);

    // The second launch has no yes queued and must find the installed Java by itself. The single
    // question checked below covers both launches.
    EXPECT_THAT(play(profile).jvm, Contains("-Dfake.java=77.0.1"));
    EXPECT_THAT(play(profile).jvm, Contains("-Dfake.java=77.0.1"));

    EXPECT_THAT(ui.questions(),
                ElementsAre(AllOf(Field(&RecordedQuestion::message,
                                        "Minecraft future requires Java 77. Download the Mojang runtime now?\n\n"
                                        "Choose No to pick a Java of your own instead."),
                                  Field(&RecordedQuestion::details, ""))));
    EXPECT_EQ(ui.tasks().back().name, "Installing Java 77");
    EXPECT_TRUE(ui.tasks().back().finished);
}

TEST_F(Launch, TakesOnlyTheRightJavaByHandWhenTheVendorsCannotBeHad)
{
    // The runtime is named in the document but not published, so the download that the player
    // agrees to has to fail.
    const auto profile =
        profile_of({.id = "future", .java_version = Json{{"component", "delta"}, {"majorVersion", 77}}});

    // The yes is for the download. When that fails, a second question asks for a path, and as no
    // file is chosen the launch ends.
    ui.answer(true);
    EXPECT_EQ(failure_of(profile), "Java 77 is required to launch this version.");
    EXPECT_TRUE(ui.tasks().back().failed);
    EXPECT_EQ(ui.questions().back().title, "Require a java executable path to launch game. (Major Version: 77)");
    EXPECT_THAT(ui.questions().back().details, HasSubstr(" java)"));

    ui.choose(write_file(app.work_dir() / "notes.txt", "no program"));
    EXPECT_THAT(failure_of(profile), StartsWith("The selected Java executable is invalid: "));

    // The version decides and not whether the program runs: 1.8.0_392 follows the old scheme,
    // where the major version comes second, so it counts as Java 8 and is refused for 77. The next
    // choice, 77.0.1, counts as 77 and is taken.
    ui.choose(write_fake_java(app.work_dir() / "old/bin/java", "1.8.0_392"));
    EXPECT_EQ(failure_of(profile), "Minecraft requires Java 77, but the selected executable is Java 8.");

    ui.choose(write_fake_java(app.work_dir() / "new/bin/java", "77.0.1"));
    EXPECT_THAT(play(profile).jvm, Contains("-Dfake.java=77.0.1"));
}

TEST_F(Launch, PutsExtraArgumentsBeforeTheMainClassAndAtTheEnd)
{
    launcher.extra_arguments_hook.set_target([](const LaunchProfile& profile, const Json& manifest) {
        // The first list goes in front of the main class, where it is the end of the JVM's
        // arguments, and the second goes after the game's own arguments. The value of --for is
        // therefore the very last word of the command line.
        return ExtraArguments{{"-Dprofile=" + profile.name}, {"--for", display_text(manifest.at("id"))}};
    });

    const auto report = play(add_profile());

    EXPECT_EQ(report.jvm.back(), "-Dprofile=Survival");
    EXPECT_EQ(report.option("--for"), VERSION);
    EXPECT_EQ(report.arguments.back(), VERSION);
}

TEST_F(Launch, MarksTheProfileAsPlayedOnlyWhenTheReceiverSaysSo)
{
    auto profile = add_profile();
    const auto other = add_profile({.name = "Other"});
    // Another profile is made current first, or the change that success_callback makes could not
    // be seen.
    app.profile_manager().set_current_profile(other.profile_id);
    // Only this copy loses its directory. The launch then has to use the minecraft folder under
    // the app's temporary directory, which is where the report is awaited.
    profile.game_dir.clear();

    const auto result = launch(profile);
    ASSERT_TRUE(result.success());
    EXPECT_EQ(wait_for_exit(*result.process), 0);
    EXPECT_EQ(GameReport::await(app.temp_dir() / "minecraft").option("--accessToken"), result.access_token);

    EXPECT_EQ(app.profile_manager().get_current_profile_id(), other.profile_id);
    result.success_callback();
    EXPECT_EQ(app.profile_manager().get_current_profile_id(), profile.profile_id);
}

TEST_F(Launch, AFailedSecondLaunchLeavesTheFirstGameCounted)
{
    auto profile = add_profile();
    const auto& id = profile.profile_id;
    // Both processes have ended after this loop, yet two games are still counted, because the
    // count goes down through profile_finished() and not by the exit itself.
    for (int game = 0; game < 2; ++game)
        wait_for_exit(*launch(profile).process);
    // The open quote makes the arguments impossible to split. If this failure took a game off the
    // count, 2 would become 1, and the first profile_finished() below would already clear the
    // profile.
    profile.java_args = "'unclosed";
    EXPECT_FALSE(launch(profile).success());

    launcher.profile_finished(id, 0);
    EXPECT_TRUE(launcher.is_profile_running(id));
    launcher.profile_finished(id, 0);
    EXPECT_FALSE(launcher.is_profile_running(id));
}

TEST_F(Launch, AGamesEndLeavesALaunchUnderWayMarkedAndQuittingEndsItSilently)
{
    const auto profile = add_profile();
    wait_for_exit(*launch(profile).process);
    fs::remove(root / version.client.path);
    stand_in.reply(version.client.url, {.stall = true});
    std::atomic<int> reports = 0;
    QObject::connect(&launcher.signal, &LaunchSignal::finished, [&] { ++reports; });
    ASSERT_TRUE(launcher.start_launch_task(profile));
    // The first launch made one request for the client, so the second one shows that the new
    // launch has reached its stalled download and will stay there.
    ASSERT_TRUE(wait_until([&] { return stand_in.count(version.client.url) == 2; }));

    // Takes away the finished game. The profile still counts as running because of the launch
    // under way, which is also why another start is refused.
    launcher.profile_finished(profile.profile_id, 0);

    EXPECT_TRUE(launcher.is_profile_running(profile.profile_id));
    EXPECT_FALSE(launcher.start_launch_task(profile));
    // Stopping has to break off the stalled download well within the limit. It also ends the
    // worker before the counter that the signal's handler refers to goes out of scope.
    EXPECT_TRUE(stop_workers(30s));
    EXPECT_EQ(reports, 0);
    EXPECT_THAT(ui.errors(), IsEmpty());
}

TEST_F(Launch, ReportsAndReleasesAFailedLaunchEvenWhenAPatchThrows)
{
    struct Patched : LaunchManager {
        using LaunchManager::LaunchManager;
        // Throws in the middle of the handling of a failed launch. The finished signal and the
        // release of the profile must not depend on this call returning.
        void profile_failed(const std::string&) override { throw ValueError("a bad patch"); }
    } patched(app, game().manifest(), game().java(), game().game_file());
    int reports = 0;
    QObject::connect(&patched.signal, &LaunchSignal::finished, [&] { ++reports; });

    patched.start_launch_task({.profile_id = "id", .version_id = "absent"}).value().wait();

    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(patched.is_profile_running("id"));
}

TEST_F(Launch, CountsExactlyTheGamesThatAnOverrideReports)
{
    const auto profile = add_profile();
    // Launches once with the given override and returns how many games are counted so far. The
    // number adds up over the calls, so a repeated 1 means that nothing was added. The override is
    // undone before the next call sets its own.
    const auto games_after = [&](const std::function<LaunchResult(const LaunchProfile&)>& target) {
        const auto undo = launcher.launch_hook.set_target(target);
        launch(profile);
        undo();
        EXPECT_THAT(launcher.running_profiles().launching(), IsEmpty());
        return launcher.running_profiles().launched().size();
    };

    // Only the first override hands back a running process. The second result is empty, and the
    // third starts a game but then turns its result into a failure, so neither may add a game.
    EXPECT_EQ(games_after([](const auto&) { return LaunchResult{.process = spawn_process({"/bin/true"})}; }), 1);
    EXPECT_EQ(games_after([](const auto&) { return LaunchResult(); }), 1);
    EXPECT_EQ(games_after([&](const auto& launched) {
                  auto result = launcher.launch(launched);
                  wait_for_exit(*result.process);
                  return result.fail("Vetoed");
              }),
              1);

    // One call has to be enough to clear the profile, or the check for a running profile inside
    // failure_of() would fail.
    launcher.profile_finished(profile.profile_id, 0);
    launcher.launch_hook.set_target([](const auto&) -> LaunchResult { throw ValueError("not today"); });
    EXPECT_EQ(failure_of(profile), "Unable to launch game: not today");
}

} // namespace
} // namespace brackwood
