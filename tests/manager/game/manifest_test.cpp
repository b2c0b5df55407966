/*
 * Checks how version documents are fetched, cached, merged, rebuilt and listed by the
 * ManifestManager of a PlayableGame. There are two kinds: the list of versions, which aliases are
 * looked up in, and one document for each version, saved in the versions folder with a backup
 * under cache. Tests put files into a wanted state by writing them or moving their time back, then
 * make stand_in refuse, alter or drop its answers, and count requests, questions and errors.
 * Player answers are queued before the call that asks. Some tests run the manager on workers,
 * where waiting for another thread's question matters.
 */
#include "core_lib/game/version_list.hpp"
#include "manager/widget/widget_manager.hpp"
#include "support/expect.hpp"
#include "support/playable_game.hpp"

namespace brackwood {
namespace {

using ::testing::EndsWith;
using ::testing::Field;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr const char* NO_MANIFEST = "Unable to fetch version manifest and no valid cached manifest is available.";

class Manifests : public ::testing::Test, public PlayableGame {
protected:
    fs::path document_of(const std::string& id) { return manifests.get_specific_version_manifest_path(id); }
    // A second copy apart from the versions folder, from which a deleted document can be rebuilt.
    fs::path backup_of(const std::string& id) { return app.game_dir() / "cache/version_manifests" / (id + ".json"); }

    // A small loader document with exactly one library, so a merge adds one for each loader in the
    // chain. The parent is Json and not a string so that a test can pass a number and get a
    // document of the wrong shape.
    static Json loader(const std::string& id, const Json& parent)
    {
        return {{"id", id},
                {"inheritsFrom", parent},
                {"type", "release"},
                {"mainClass", id + ".Main"},
                {"arguments", {{"game", Json::array()}}},
                {"libraries", {{{"name", "org.example:" + id + ":1"}, {"url", "https://files.example.org/"}}}}};
    }

    // Writes straight into the versions folder, past the manager, so the document gets no check
    // and no backup.
    void install(const std::string& id, const Json& parent) { write_file(document_of(id), loader(id, parent).dump()); }

    static void age(const fs::path& file, std::chrono::hours by)
    {
        fs::last_write_time(file, fs::file_time_type::clock::now() - by);
    }

    // Leaves a list that is on disk but two hours old, with no way to renew it. The list has to be
    // fetched before stand_in goes offline, or there would be no copy to be stale.
    void go_offline_with_a_stale_list()
    {
        ASSERT_TRUE(manifests.get_cached_version_manifest());
        age(manifests.version_manifest_path(), 2h);
        stand_in.set_offline(true);
    }

    ManifestManager& manifests = game().manifest();
    UiRecorder& ui = app.ui();
};

TEST_F(Manifests, FetchesADocumentOnlyWhenItIsMissingOldOrAltered)
{
    // Returns all the fetches since the start of the test and not those of one call, so an
    // unchanged number means that the saved document was used.
    const auto fetches_after_asking = [&] {
        EXPECT_EQ(manifests.get_cached_version_manifest(VERSION), version.document);
        return stand_in.count(version.manifest.url);
    };
    EXPECT_EQ(fetches_after_asking(), 1);
    EXPECT_EQ(read_file(backup_of(VERSION)), version.manifest.content);

    // An old backup is no reason to fetch. Its time is also moved back so that a later rewrite
    // would show: the two fetches below bring the same content and have to leave the backup alone.
    age(backup_of(VERSION), 5h);
    const auto backed_up = fs::last_write_time(backup_of(VERSION));
    EXPECT_EQ(fetches_after_asking(), 1);
    age(document_of(VERSION), 1h);
    EXPECT_EQ(fetches_after_asking(), 2);
    // The added blank leaves the JSON equal, so only a check of the file's exact bytes can notice
    // the change.
    write_file(document_of(VERSION), version.manifest.content + " ");
    EXPECT_EQ(fetches_after_asking(), 3);

    EXPECT_EQ(stand_in.count(MOJANG_VERSION_MANIFEST_V2), 1);
    EXPECT_EQ(fs::last_write_time(backup_of(VERSION)), backed_up);
}

TEST_F(Manifests, GivesUpAfterThreeTriesWhenNothingIsCachedAndSaysSoOnceAnOutage)
{
    // Six refusals cover two calls of three tries each. Both fail within the same outage, so the
    // error is shown once. The next request is the seventh and succeeds, which ends the outage.
    stand_in.refuse(MOJANG_VERSION_MANIFEST_V2, 6);
    EXPECT_FALSE(manifests.get_cached_version_manifest(VERSION));
    EXPECT_FALSE(manifests.list_available_profile_versions().empty()) << "The aliases, at least.";
    EXPECT_THAT(ui.errors(), ElementsAre(NO_MANIFEST));
    EXPECT_THAT(ui.questions(), IsEmpty());

    EXPECT_TRUE(manifests.get_cached_version_manifest());
    EXPECT_FALSE(manifests.get_cached_version_manifest("0.0"));
    EXPECT_THAT(ui.errors(), ElementsAre(NO_MANIFEST, StartsWith("Specified version 0.0 ")));

    fs::remove(manifests.version_manifest_path());
    // Exactly three, so a fourth try would get the list and the call would not fail.
    stand_in.refuse(MOJANG_VERSION_MANIFEST_V2, 3);
    EXPECT_FALSE(manifests.get_cached_version_manifest());
    EXPECT_THAT(ui.errors(), ElementsAre(NO_MANIFEST, StartsWith("Specified version 0.0 "), NO_MANIFEST))
        << "A new outage, after the list was had.";
}

TEST_F(Manifests, AsksAboutAStaleCopyUntilThePlayerAgrees)
{
    go_offline_with_a_stale_list();
    // The first call gets the no and gives up. The second gets the yes, and the third has no
    // answer queued, so it can only succeed if that yes still holds. This makes two questions and
    // one warning for three calls.
    ui.answer(false);
    ui.answer(true);

    const LogRecorder log;
    EXPECT_FALSE(manifests.get_cached_version_manifest());
    EXPECT_EQ(to_qt(log.text()).count("Unable to refresh version manifest"), 1) << "Once for all its attempts.";
    EXPECT_EQ(manifests.get_cached_version_manifest(), vendor.root_manifest());
    EXPECT_EQ(manifests.get_cached_version_manifest(), vendor.root_manifest());

    EXPECT_THAT(ui.questions(), SizeIs(2));
    EXPECT_THAT(ui.warnings(), ElementsAre(StartsWith("Using cached version manifests until restart.")));
    EXPECT_THAT(ui.errors(), IsEmpty());
}

TEST_F(Manifests, ListsALargeListOfVersionsOfflineFromItsCache)
{
    // Compact and just under what an answer may be.
    const auto root = root_manifest_of_size(MAX_BYTES_IN_MEMORY);
    stand_in.serve(MOJANG_VERSION_MANIFEST_V2, root.dump());
    // Any list saved earlier has to go, or the helper could be content with it and never fetch the
    // large one.
    fs::remove(manifests.version_manifest_path());
    go_offline_with_a_stale_list();
    ui.answer(true);

    EXPECT_THAT(manifests.list_available_profile_versions(),
                Contains(Field(&AvailableVersion::id, display_text(root["versions"].back()["id"]))));
    EXPECT_THAT(ui.errors(), IsEmpty());
}

TEST_F(Manifests, AsksOnceInAStartForAnAnswerThatIsRefusedForItsSizeOrShape)
{
    // The list is fetched first and then forgotten in the counts, so the requests below belong to
    // the refused answers alone.
    ASSERT_TRUE(manifests.get_cached_version_manifest());
    stand_in.forget_requests();
    // Valid JSON, but with the id of another version. The second call must fail without a second
    // request, as the refusal is remembered.
    stand_in.disturb(version.manifest.url, [](Reply& reply) { reply.body = R"({"id": "other", "mainClass": "M"})"; });
    for (int call = 0; call < 2; ++call)
        EXPECT_FALSE(manifests.get_cached_version_manifest(VERSION));
    // One byte more than is allowed. The saved list is removed so that the answer is really needed
    // and no older copy can take its place.
    stand_in.disturb(MOJANG_VERSION_MANIFEST_V2,
                     [](Reply& reply) { reply.body = std::string(MAX_BYTES_IN_MEMORY + 1, ' '); });
    fs::remove(manifests.version_manifest_path());
    for (int call = 0; call < 2; ++call)
        EXPECT_FALSE(manifests.get_cached_version_manifest());

    EXPECT_EQ(stand_in.count(version.manifest.url), 1);
    EXPECT_EQ(stand_in.count(MOJANG_VERSION_MANIFEST_V2), 1);
    const auto refused = EndsWith(fmt::format("Invalid manifest for version {}", VERSION));
    // The refused version is reported at both calls, while the missing list is reported once for
    // its outage.
    EXPECT_THAT(ui.errors(), ElementsAre(refused, refused, NO_MANIFEST));
}

TEST_F(Manifests, TheGuiThreadDoesNotWaitBehindAWorkersQuestion)
{
    go_offline_with_a_stale_list();
    // The recorder no longer answers, so a question waits for the handler below. As window belongs
    // to this thread, Qt queues the call when a worker asks, and the worker is answered only when
    // this thread runs its event loop.
    ui.stop_answering();
    const QObject window;
    QObject::connect(&app.widget_manager().signal, &WidgetSignal::askyesno, &window,
                     [](const std::shared_ptr<AskForRequest>& question) { question->answer(true); });
    std::atomic<bool> worker_got_it = false;
    const auto worker =
        start_worker("list", [&] { worker_got_it = manifests.get_cached_version_manifest().has_value(); });
    // Without the event loop, so that the worker's question stays queued.
    while (ui.questions().empty())
        ASSERT_FALSE(worker.wait_for(5ms));

    // If this call waited for the worker's question, nothing could end the wait, since the answer
    // has to come from this very thread. It has to ask for itself and return.
    EXPECT_TRUE(manifests.get_cached_version_manifest());

    // The worker's question is still in the queue at this point. The wait that follows runs the
    // event loop, which delivers it and lets the worker finish. The two agreements give one
    // warning.
    EXPECT_TRUE(worker.is_running());
    ASSERT_TRUE(wait_until([&] { return !worker.is_running(); }));
    EXPECT_TRUE(worker_got_it);
    EXPECT_THAT(ui.warnings(), SizeIs(1));
}

TEST_F(Manifests, AWorkerThatIsStoppedBehindAnothersQuestionEndsWithoutAsking)
{
    go_offline_with_a_stale_list();
    ui.stop_answering();
    const auto list = [&] { manifests.get_cached_version_manifest(); };
    const auto asking = start_worker("asking", list);
    ASSERT_TRUE(wait_until([&] { return !ui.questions().empty(); }));
    // Begins after the first worker has asked, so its own message about the failed refresh is not
    // in this log. The text can then only come from the second worker, and shows that it is done
    // with its attempts and about to wait.
    const LogRecorder log;
    const auto waiting = start_worker("waiting", list);
    const auto has_given_up = [&] {
        return log.text().find("Unable to refresh version manifest") != std::string::npos;
    };
    ASSERT_TRUE(wait_until(has_given_up));

    // The stop has to reach a worker that waits for another's question, not just one that waits
    // for the network. The first worker must go on undisturbed until all are stopped.
    waiting.request_stop();

    EXPECT_TRUE(waiting.wait_for(30s));
    EXPECT_TRUE(asking.is_running());
    EXPECT_TRUE(stop_workers(30s));
    EXPECT_THAT(ui.questions(), SizeIs(1));
}

TEST_F(Manifests, SavesALoadersDocumentOnlyWhenItIsSoundAndKeepsItFor350Hours)
{
    const auto sound = loader("modded", VERSION);
    // The first ask() uses up three answers and refuses them all: another id, a parent that is a
    // number, and a sound document that comes with the text 0123. The fourth is saved, and the
    // fifth is left for when the saved one is too old.
    std::deque<std::pair<Json, std::optional<std::string>>> answers{
        {loader("another", VERSION), {}}, {loader("modded", 7), {}}, {sound, "0123"}, {sound, {}}, {sound, {}}};
    const auto ask = [&] {
        return manifests.get_cached_custom_version_manifest("modded", [&](const std::string&) {
            auto answer = answers.at(0);
            answers.pop_front();
            return answer;
        });
    };

    EXPECT_FALSE(ask());
    EXPECT_FALSE(path_exists(document_of("modded")));
    EXPECT_EQ(ask(), sound);
    EXPECT_EQ(read_json_file(backup_of("modded")), sound);
    // At 349 hours the saved document is still used and one answer remains. At 350 the limit is
    // reached, so the handler is asked again and the last answer goes.
    age(document_of("modded"), 349h);
    EXPECT_EQ(ask(), sound);
    EXPECT_THAT(answers, SizeIs(1));
    age(document_of("modded"), 350h);
    EXPECT_EQ(ask(), sound);
    EXPECT_THAT(answers, IsEmpty());
}

TEST_F(Manifests, NeitherReadsNorWritesOutsideTheVersionsFolder)
{
    const std::string id = "../escape";
    const auto handler = [&](const std::string&) {
        // The document fits its id, so the path that the id leads to is the only reason to refuse
        // it.
        return std::pair(loader(id, VERSION), std::optional<std::string>());
    };
    EXPECT_FALSE(manifests.get_cached_custom_version_manifest(id, handler));
    EXPECT_THAT(files_under(app.game_dir()), IsEmpty());

    ui.clear();
    EXPECT_FALSE(manifests.rebuild_missing_version_manifest(id));
    EXPECT_THAT(ui.errors(),
                ElementsAre("Unable to rebuild the manifest for ../escape: Invalid version ID: ../escape"));
    EXPECT_THAT(ui.questions(), IsEmpty());

    const TempDir elsewhere;
    // The document exists and is reached by a plain id, but the folder is a link that leads out of
    // versions. A check of the id's text alone would let it through.
    write_file(elsewhere / "linked.json", loader("linked", "").dump());
    fs::create_directories(app.game_dir() / "versions");
    fs::create_directory_symlink(elsewhere.path(), app.game_dir() / "versions/linked");
    EXPECT_FALSE(manifests.resolve_manifest("linked"));
}

TEST_F(Manifests, RebuildsFromTheVendorWhatHasNoUsableBackup)
{
    // Two kinds of useless backup: one that cannot be parsed, and one that can but describes
    // another version.
    write_file(backup_of(VERSION), "{");
    write_file(backup_of("modded"), loader("another", VERSION).dump());

    // Without a yes nothing may be requested. The question shows the path of the file that would
    // be written.
    EXPECT_FALSE(manifests.rebuild_missing_version_manifest(VERSION));
    EXPECT_EQ(stand_in.count(), 0);
    EXPECT_THAT(ui.questions(), ElementsAre(Field(&RecordedQuestion::details, document_of(VERSION).string())));

    for (int question = 0; question < 2; ++question)
        ui.answer(true);
    EXPECT_EQ(manifests.rebuild_missing_version_manifest(VERSION), version.document);
    // A loader's version is not in the vendor's list, so with its backup refused no source is left
    // and the yes does not help.
    EXPECT_FALSE(manifests.rebuild_missing_version_manifest("modded"));
    EXPECT_THAT(ui.errors(), ElementsAre(StartsWith("No valid backup is available for modded. ")));
}

TEST_F(Manifests, AVendorsIdWithBlanksIsAskedForAndDownloadedWithoutABackupAndAnUnlistedOneIsRefusedAtOnce)
{
    const std::string listed = "1.14 Pre-Release 5";
    const auto published = publish({.id = listed, .type = "snapshot"});
    // The backup is correct in content but must not be used for an id with blanks. The count below
    // shows that the document came from the vendor.
    write_file(backup_of(listed), published.manifest.content);

    ui.answer(true);
    EXPECT_EQ(manifests.rebuild_missing_version_manifest(listed), published.document);
    EXPECT_THAT(ui.questions(), ElementsAre(Field(&RecordedQuestion::details, document_of(listed).string())));
    const auto& url = published.manifest.url; // The stand-in notes it as it arrives, with its blanks unquoted.
    EXPECT_EQ(stand_in.count(url.substr(0, url.rfind('/'))), 1) << "A backup that no id of its kind has is no source.";
    EXPECT_EQ(read_file(document_of(listed)), published.manifest.content);
    EXPECT_EQ(manifests.rebuild_missing_version_manifest(listed), published.document);
    EXPECT_THAT(ui.questions(), SizeIs(1));

    // Neither id is in the vendor's list, so the blank is not excused. A yes is waiting each time,
    // so only the refusal itself can keep the question from being asked and the file from being
    // written.
    for (const std::string unlisted : {"bad id", "1.14 Pre-Release 6"}) {
        ui.clear();
        ui.answer(true);
        EXPECT_FALSE(manifests.rebuild_missing_version_manifest(unlisted));
        EXPECT_THAT(ui.errors(), ElementsAre(fmt::format(
                                     "Unable to rebuild the manifest for {0}: Invalid version ID: {0}", unlisted)));
        EXPECT_THAT(ui.questions(), IsEmpty());
        EXPECT_FALSE(path_exists(document_of(unlisted)));
    }
}

TEST_F(Manifests, TwoLaunchesAskOnceForOneMissingDocument)
{
    // A single yes for two workers: if each asked for itself, the second would go without an
    // answer and resolved would stay below 2.
    ui.answer(true);
    std::atomic<int> resolved = 0;
    const auto resolve = [&] { resolved += manifests.resolve_manifest(VERSION, {}, true).has_value(); };
    // Both workers are started while the list is built, before the first wait, so they really run
    // side by side.
    for (const auto& worker : {start_worker("first", resolve), start_worker("second", resolve)})
        worker.wait();

    EXPECT_EQ(resolved, 2);
    EXPECT_THAT(ui.questions(), SizeIs(1));
}

TEST_F(Manifests, ResolvesAliasesThroughTheListAndOtherIdsWithoutIt)
{
    publish({.id = "26w01a", .type = "snapshot"});
    // An id that is no alias comes back as it is, even when no such version exists, and without a
    // request for the list.
    EXPECT_EQ(manifests.resolve_version_alias("anything"), "anything");
    EXPECT_EQ(stand_in.count(), 0);
    EXPECT_EQ(manifests.resolve_version_alias("latest-release"), VERSION);
    EXPECT_EQ(manifests.resolve_version_alias("latest-snapshot"), "26w01a");
}

TEST_F(Manifests, MergesAChainDownToTheVersionWhoseJarRuns)
{
    install("middle", VERSION);
    install("top", "middle");

    const auto resolved = manifests.resolve_manifest("top").value();

    EXPECT_EQ(resolved.version_id, "top");
    EXPECT_EQ(resolved.client_version_id, VERSION);
    // The top document decides the main class, the downloads come from the version at the bottom,
    // and the libraries of all levels are added up: those of the version and one from each of the
    // two loaders.
    EXPECT_EQ(resolved.manifest["mainClass"], "top.Main");
    EXPECT_EQ(resolved.manifest["downloads"], version.document["downloads"]);
    EXPECT_EQ(resolved.manifest["libraries"].size(), version.document["libraries"].size() + 2);
}

TEST_F(Manifests, ReportsAChainThatCannotBeResolved)
{
    install("hen", "egg");
    install("egg", "hen");
    install("numbered", 7);
    write_file(document_of("bare"), R"({"id": "bare", "inheritsFrom": "1.21"})");

    // The circle is named by the id where the walk began and met itself again. The numbered parent
    // also ends in a failure, but adds no message to the errors.
    for (const char* id : {"hen", "numbered", "bare"})
        EXPECT_FALSE(manifests.resolve_manifest(id, {}, false)) << id;
    EXPECT_THAT(ui.errors(), ElementsAre("Circular version inheritance detected: hen",
                                         StartsWith("Unable to merge version bare with 1.21: ")));
}

TEST_F(Manifests, ListsTheVendorsVersionsThenAliasesThenReadableLocalOnes)
{
    // Saved locally and also in the vendor's list, yet it may appear only once.
    ASSERT_TRUE(manifests.get_cached_version_manifest(VERSION));
    install("modded", VERSION);
    install("numbered", 7);
    // A local version that carries the name of an alias must not add a second entry or displace
    // the alias.
    install("latest-release", VERSION);
    write_file(document_of("own"), R"({"id": "own"})");
    // Not complete, not an object, an id that is no string, and no id at all. Each is passed over
    // without stopping the listing, as is the version whose parent is a number.
    for (const char* damaged : {"{", "[]", R"({"id": 7})", "{}"})
        write_file(document_of(random_id()), damaged);
    const std::vector<AvailableVersion> expected{{VERSION, "Minecraft 1.21", "release", "vanilla"},
                                                 {"latest-release", "Latest Release", "release", "vanilla"},
                                                 {"latest-snapshot", "Latest Snapshot", "snapshot", "vanilla"},
                                                 {"modded", "modded - Minecraft 1.21", "release", "modded", VERSION},
                                                 {"own", "own", "custom", "custom"}};

    EXPECT_EQ(manifests.list_available_profile_versions(), expected);

    // The cached list has to match without a question even when the saved copy is stale and cannot
    // be renewed.
    go_offline_with_a_stale_list();
    EXPECT_EQ(manifests.list_cached_profile_versions(), expected);
    EXPECT_THAT(ui.questions(), IsEmpty());
}

TEST_F(Manifests, ThousandsOfDownloadsCostTheGuiAHundredSignals)
{
    int signals_sent = 0;
    const QObject dialog;
    QObject::connect(&app.widget_manager().download_signal, &DownloadSignal::progress, &dialog,
                     [&] { ++signals_sent; });

    // The handler is connected before the row is made, so that no signal is missed in the count.
    const auto row = manifests.create_download_progress_callback("Downloading assets");
    for (int done = 1; done <= 5200; ++done)
        row.callback("5200 Files", 100.0 * done / 5200);

    // With 5200 files, 52 of them make one percent. One signal for each whole percent from 0 to
    // 100 comes to 101, and the last of them must not be dropped, or the row would stay short of
    // 100.
    EXPECT_EQ(signals_sent, 101);
    EXPECT_EQ(ui.tasks().at(0).status, "Downloading 5200 Files");
    EXPECT_EQ(ui.tasks().at(0).percent, 100);
}

} // namespace
} // namespace brackwood
