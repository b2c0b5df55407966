/*
 * Presses the buttons of a developer page against a faked server and a fake game, and checks the
 * printed output, the task rows and the messages. Extra versions are published before open(),
 * which builds the page and waits until its version list is filled. Refusals and answers to
 * questions have to be set before run(), as that returns only when the step is over. Errors,
 * warnings, questions and task rows collect in app.ui() until a test clears them.
 */
#include "core_lib/common/qstring.hpp"
#include "core_lib/common/timestamp.hpp"
#include "core_lib/game/account.hpp"
#include "core_lib/game/version_list.hpp"
#include "manager/accounts/account_manager.hpp"
#include "pages/test/test_page.hpp"
#include "support/expect.hpp"
#include "support/playable_game.hpp"

#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>

namespace brackwood {
namespace {

using testing::Field;
using testing::IsSupersetOf;
using testing::SizeIs;
using testing::StartsWith;

std::vector<std::string> items_of(const QComboBox* dropdown)
{
    std::vector<std::string> items;
    for (int i = 0; i < dropdown->count(); ++i)
        items.push_back(to_std(dropdown->itemText(i)));
    return items;
}

class DeveloperPage : public testing::Test, public PlayableGame {
protected:
    void open()
    {
        page = std::make_unique<TestPage>(app);
        // The versions are loaded by a worker, so the page is of use only once the list has an
        // entry.
        ASSERT_TRUE(wait_until([&] { return page->ver_dropdown->count() > 0; }));
    }

    /// Answers what the step has printed.
    std::string run(QPushButton* button)
    {
        button->click();
        // The button is enabled again when its step ends, so the output read below is complete.
        // EXPECT is used because ASSERT works only in functions that return nothing.
        EXPECT_TRUE(wait_until([&] { return button->isEnabled(); }));
        return to_std(page->output->toPlainText());
    }

    void refuse(const PublishedFile& file, std::optional<int> times = {})
    {
        // With times set to 2, the first two requests for the file get a 503 and the next one
        // succeeds. Without a count the refusal does not wear off.
        stand_in.disturb(
            file.url, [](Reply& reply) { reply.status = 503; }, times);
    }

    fs::path place_of(const PublishedFile& file) const { return app.work_dir() / file.path; }

    /// "finished", or why it failed.
    std::string last_row()
    {
        const auto row = app.ui().tasks().back();
        // A row must have ended in exactly one of the two ways; one that is still running has
        // neither flag set and fails here.
        EXPECT_NE(row.finished, row.failed);
        return row.name + ": " + (row.failed ? row.error : "finished");
    }

    // A member is destroyed before the base classes, so the page goes before the app it was built
    // with.
    std::unique_ptr<TestPage> page;
};

TEST_F(DeveloperPage, ListsReleasesFirstAndOnlyTheLatestLoad)
{
    vendor.publish({.id = "b1.7.3", .type = "old_beta"});
    vendor.publish({.id = "24w14a", .type = "snapshot"});
    open();
    // The types were published in another order, so releases coming first is the page's own doing.
    EXPECT_THAT(items_of(page->ver_type_dropdown), ElementsAre("release", "snapshot", "old_beta"));
    EXPECT_THAT(items_of(page->ver_dropdown), ElementsAre(VERSION));
    EXPECT_EQ(page->output->toPlainText(), "Loading all types...\nLoading all versions...");

    // Three loads are set off in a row without waiting. Only the one for the type chosen last may
    // fill the list, however late the others finish.
    page->button_4->click();
    page->ver_type_dropdown->setCurrentText("snapshot");
    page->ver_type_dropdown->setCurrentText("old_beta");
    ASSERT_TRUE(wait_until([&] { return page->ver_dropdown->count() > 0; }));
    // Lets each load run to its end, and the next line delivers what they have queued. A result
    // that came too late would show in the list by then.
    ASSERT_TRUE(stop_workers(60s));
    QCoreApplication::processEvents();
    EXPECT_THAT(items_of(page->ver_dropdown), ElementsAre("b1.7.3"));
}

TEST_F(DeveloperPage, AStepNeedsASelectedVersion)
{
    open();
    std::optional<std::string> seen;
    // Asked from a worker thread, while the drop-down belongs to the GUI thread. The test
    // therefore waits with the event loop running, so that a request passed to the GUI thread can
    // be answered.
    const auto reader = start_worker("reader", [&] { seen = page->get_selected_version(); });
    ASSERT_TRUE(wait_until([&] { return !reader.is_running(); }));
    EXPECT_EQ(seen, VERSION);

    page->ver_dropdown->clear();
    // The result is empty although loading had printed two lines, so a step clears the output when
    // it starts.
    EXPECT_EQ(run(page->button_2), "");
    EXPECT_THAT(app.ui().errors(),
                ElementsAre("Select a version before continuing.\nDetails: Select a version before continuing."));
    EXPECT_THAT(app.ui().tasks(), IsEmpty());
}

TEST_F(DeveloperPage, PrintsAnOldVersionsSectionsAndArguments)
{
    vendor.publish({.id = "1.5.2", .era = Era::Legacy, .edit = [](Json& document) {
                        document["minecraftArguments"] = "${auth_player_name} --gameDir ${game_directory}";
                    }});
    open();
    const auto lines = split(run(page->button), '\n');
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], "Arguments: {}");
    EXPECT_THAT(lines[9], StartsWith(R"(Java Version: {"component":"jre-legacy")"));
    EXPECT_EQ(lines[19], "minecraftArguments: ${auth_player_name} --gameDir ${game_directory}");

    // The player's name is filled in, while ${game_directory} stays as it is in this output. The
    // string is split at its spaces into three arguments.
    EXPECT_EQ(run(page->button_6), "Parsed jvm arguments: \n[]\n\nParsed game arguments: \n"
                                   "['Player', '--gameDir', '${game_directory}']\nPlayer --gameDir ${game_directory}");
}

TEST_F(DeveloperPage, EachDownloadHasItsRowAndFillsTheWorkDirectory)
{
    open();
    EXPECT_EQ(run(page->button_2), fmt::format("Downloaded 1.21 client to {}", place_of(version.client)));
    EXPECT_EQ(last_row(), "Downloading 1.21 client: finished");
    EXPECT_EQ(read_file(place_of(version.client)), version.client.content);

    // Two refusals give the two attempt lines, and the request after them succeeds.
    refuse(version.libraries[0], 2);
    app.ui().answer(true);
    EXPECT_EQ(run(page->button_3),
              fmt::format("Attempt 1/1\nAttempt 2/1\nDownloaded {}.\nAll libraries downloaded successfully.",
                          place_of(version.libraries[0])));
    EXPECT_EQ(files_under(app.work_dir() / "versions/1.21/natives"), version.native_files);

    const auto& asset = version.assets[0];
    // The file has the right size but the wrong content, so a check of the size alone would keep
    // it. It has to be replaced by the real asset.
    write_file(place_of(asset), std::string(asset.content.size(), 'x'));
    EXPECT_EQ(run(page->button_5), "All assets downloaded successfully.");
    EXPECT_EQ(last_row(), "Downloading assets for version 1.21: finished");
    EXPECT_EQ(read_file(place_of(asset)), asset.content);
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST_F(DeveloperPage, AFailedDownloadMarksItsRowAndSaysWhy)
{
    open();
    // Each case holds the button, the file refused, the reason shown in the row, and the text that
    // comes before that reason in the error message.
    const std::tuple<QPushButton*, PublishedFile, const char*, const char*> cases[] = {
        {page->button_2, version.client, "Some files failed to download.",
         "Unable to download client while downloading it: "},
        {page->button_3, version.natives[0], "Some files failed to download.",
         "Unable to collect library artifacts. An download error occurred:\n"},
        {page->button_5, version.asset_index, "Unable to fetch asset manifest.", "Unable to fetch asset manifest.\n"},
    };
    for (const auto& [button, file, reason, introduction] : cases) {
        refuse(file, 1);
        // Drops what the case before has recorded, so that the list below may hold this case's
        // error only.
        app.ui().clear();
        EXPECT_EQ(run(button), "");
        EXPECT_THAT(last_row(), testing::EndsWith(reason));
        EXPECT_THAT(app.ui().errors(), ElementsAre(std::string(introduction) + reason));
    }

    // Unlike the manifest, a single missing asset gives a warning and no error, though its row
    // still counts as failed.
    refuse(version.assets[0]);
    EXPECT_EQ(run(page->button_5), "");
    EXPECT_EQ(last_row(), "Downloading assets for version 1.21: 1 asset files failed to download.");
    EXPECT_THAT(app.ui().warnings(), ElementsAre(StartsWith("Some assets could not be downloaded.")));
}

TEST_F(DeveloperPage, AListedIdNeverLeadsOutOfTheVersionsFolder)
{
    // Joined to the versions folder, this id would lead one level up, to "escaped" in the work
    // directory.
    publish({.id = "../escaped"});
    open();
    for (auto* button : {page->button, page->button_2, page->button_3, page->button_7})
        run(button);
    // One error for each of the four steps, so none of them passes the id over in silence.
    EXPECT_THAT(app.ui().errors(), testing::SizeIs(4));
    EXPECT_THAT(files_under(app.work_dir()), Not(Contains(HasSubstr("escaped"))));
}

TEST_F(DeveloperPage, AnOnlineLaunchGoesOnWithoutAnAssetAndEchoesTheGameButNeverTheToken)
{
    const auto session =
        publish({.id = "session", .edit = [](Json& document) {
                     // The token is followed by a plain colon and then by the separator, which is
                     // a colon as well. The game therefore gets "token:", the token and "::".
                     document["arguments"]["game"].push_back("token:${auth_session}:${classpath_separator}");
                     document["arguments"]["jvm"].push_back("-Dfake.crash=3");
                 }});
    refuse(session.assets[0]);
    open();
    // Has to exist before the launch, so that the log of the whole step can be searched for the
    // token.
    const LogRecorder log;
    app.ui().answer(true);
    const auto printed = run(page->button_7);

    const auto report = GameReport::await(app.temp_dir() / "minecraft");
    EXPECT_EQ(report.option("--username"), player.name);
    // The game itself gets the real token. Only the echo of its output, checked below, has
    // "<access token>" in that place.
    EXPECT_EQ(report.arguments.back(), fmt::format("token:{}::", player.access_token()));
    EXPECT_THAT(report.jvm, IsSupersetOf({"-Dminecraft.launcher.brand=Brackwood", "-Dminecraft.launcher.version=0.1"}));
    EXPECT_THAT(printed, StartsWith("Launch command: ['"));
    EXPECT_THAT(printed, HasSubstr("\nargument: token:<access token>::\nready\n"));
    EXPECT_THAT(printed, HasSubstr("The fake game crashed"));
    // TOKEN_MARK is looked for in the output and the log together, so a token that leaked into
    // either is found.
    EXPECT_THAT(printed + log.text(), Not(HasSubstr(TOKEN_MARK)));

    EXPECT_FALSE(is_file(place_of(session.assets[0])));
    EXPECT_TRUE(is_file(place_of(session.assets[1])));
    // The launch goes on without the refused asset, and the row still ends as finished, with no
    // warning.
    EXPECT_EQ(last_row(), "Downloading missing assets: finished");
    EXPECT_THAT(app.ui().tasks(), SizeIs(1));
    EXPECT_THAT(app.ui().questions(), ElementsAre(Field(&RecordedQuestion::title, "GameTest")));
    EXPECT_THAT(app.ui().warnings(), IsEmpty());
}

TEST_F(DeveloperPage, AnOnlineLaunchRenewsAnExpiredTokenFirst)
{
    const FakeSignIn services{stand_in, player};
    auto& accounts = app.account_manager();
    // The token has 30 seconds left, so it is not over yet, but the launch already treats it as
    // expired.
    ASSERT_TRUE(accounts.update_account(player.id, {.access_token_expires_at = expiry_text(utc_now() + 30s)}));
    ASSERT_TRUE(accounts.save());
    open();
    app.ui().answer(true);
    const auto printed = run(page->button_7);

    // access_token(1) is the token after one renewal, so the game was started with the new one and
    // not with the one stored before.
    EXPECT_EQ(GameReport::await(app.temp_dir() / "minecraft").option("--accessToken"), player.access_token(1));
    EXPECT_THAT(printed, HasSubstr("--accessToken', '<access token>'"));
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST_F(DeveloperPage, AnOfflineLaunchAsksAtOnceForAJavaThatIsNotKnown)
{
    publish({.id = "future", .java_version = Json{{"component", "java-runtime-delta"}, {"majorVersion", 99}}});
    open();
    page->ver_dropdown->setCurrentText("future");
    // Java 99 is not found, and without a path chosen by the player the launch falls back to plain
    // "java".
    EXPECT_THAT(run(page->button_7), StartsWith("Use system environment java.\nLaunch command: ['java', "));
    // The GameTest question was not answered with true here, so the launch is offline and the game
    // gets "0" in place of a token.
    EXPECT_EQ(GameReport::await(app.temp_dir() / "minecraft").option("--accessToken"), "0");
    EXPECT_THAT(app.ui().questions(),
                ElementsAre(Field(&RecordedQuestion::title, "GameTest"),
                            Field(&RecordedQuestion::title,
                                  "Require a java executable path to launch game. (Major Version: 99)")));

    // The chosen path does not exist. It is still used as given, and the launch then fails with an
    // error instead of falling back to "java".
    app.ui().choose("/no/java");
    EXPECT_THAT(run(page->button_7), StartsWith("Use specified java executable path: /no/java\n"));
    EXPECT_THAT(app.ui().errors(), ElementsAre(StartsWith("Unable to launch error.")));
}

TEST_F(DeveloperPage, LaunchesAVersionThatInheritsFromAnother)
{
    // The child names no downloads and lists no libraries, so whatever it needs to run has to come
    // from 1.21.
    write_file(
        game().manifest().get_specific_version_manifest_path("child"),
        R"({"id": "child", "inheritsFrom": "1.21", "type": "release", "mainClass": "FakeGame", "libraries": []})");
    open();
    // The server's list does not have this version, so the entry is added by hand before it can be
    // selected.
    page->ver_dropdown->addItem("child");
    page->ver_dropdown->setCurrentText("child");
    EXPECT_THAT(run(page->button_7), HasSubstr("\nready\n")) << join(app.ui().errors(), "\n");
    EXPECT_EQ(GameReport::await(app.temp_dir() / "minecraft").option("--version"), "child");
    EXPECT_THAT(app.ui().errors(), IsEmpty());
    // The client lands in the parent's place, while the natives get a folder under the child's own
    // id.
    EXPECT_TRUE(is_file(place_of(version.client)));
    EXPECT_TRUE(is_directory(app.work_dir() / "versions/child/natives"));
}

TEST_F(DeveloperPage, ARunningGameAndAStalledDownloadDoNotDelayQuitting)
{
    const auto staying = publish(
        {.id = "staying", .edit = [](Json& document) { document["arguments"]["jvm"].push_back("-Dfake.stay=true"); }});
    open();
    // A plain click and not run(), which would wait for the step to end while this game is made to
    // stay.
    page->button_7->click();
    ASSERT_TRUE(wait_until([&] { return page->output->toPlainText().endsWith("ready"); }));
    // The launch has already fetched this asset, so it is removed to make the next step request it
    // again.
    fs::remove(place_of(staying.assets[0]));
    // The launch's own request for the asset would satisfy the wait below at once, so the count
    // starts afresh.
    stand_in.forget_requests();
    stand_in.disturb(staying.assets[0].url, [](Reply& reply) { reply.stall = true; });
    page->button_5->click();
    ASSERT_TRUE(wait_until([&] { return stand_in.count(staying.assets[0].url) > 0; }));

    // The page goes while the game runs and the download hangs, and both workers have to stop
    // within the limit that follows.
    page.reset();
    EXPECT_TRUE(stop_workers(4s));
    // Events still queued from the workers are handled now, with the page gone, and must not raise
    // an error.
    QCoreApplication::processEvents();
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST(ProgressText, TruncatesTheBarRoundsTheNumberAndBoundsTheBarFarOut)
{
    constexpr double INF = std::numeric_limits<double>::infinity();
    // Each row has the value, the full and the empty blocks, and the number as text. The bar has
    // 30 blocks: 42.5 gives 12.75, cut to 12 full and 18 empty, and -5 gives -1.5, cut to -1 and
    // so 31 empty. At 99.99 the bar stays at 29 although the number rounds to 100.0. Far out,
    // either part stops at 300, and values that are not finite draw no blocks.
    const std::tuple<double, int, int, const char*> cases[] = {{0, 0, 30, "0.0"},
                                                               {42.5, 12, 18, "42.5"},
                                                               {99.99, 29, 1, "100.0"},
                                                               {100, 30, 0, "100.0"},
                                                               {120, 36, 0, "120.0"},
                                                               {-5, 0, 31, "-5.0"},
                                                               {1000, 300, 0, "1000.0"},
                                                               {1e10, 300, 0, "10000000000.0"},
                                                               {-1e10, 0, 300, "-10000000000.0"},
                                                               {std::nan(""), 0, 0, "nan"},
                                                               {INF, 0, 0, "inf"},
                                                               {-INF, 0, 0, "-inf"}};
    for (const auto& [value, full, empty, number] : cases)
        EXPECT_EQ(TestPage::get_progress(value),
                  "[" + QString(full, u'█') + QString(empty, u'░') + "] " + number + "%");
}

} // namespace
} // namespace brackwood
