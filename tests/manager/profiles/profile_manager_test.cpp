/*
 * Checks that profile edits reach memory, the file on disk and the listeners together, or none of
 * them. The fixture writes a profile file, loads it and records the signals that follow, so a test
 * can compare `profiles`, `on_disk` and `heard` after each edit. Many tests share the file with
 * another writer: a second manager, a thread or the test itself changes it between two steps. The
 * others cover what is refused and how it is explained, how foreign records are read and listed,
 * and how icons are checked and drawn.
 */
#include "manager/profiles/profile_manager.hpp"

#include "core_lib/common/data_url.hpp"
#include "manager/profiles/presentation.hpp"
#include "support/expect.hpp"
#include "support/full_disk.hpp"
#include "support/test_app.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace brackwood {
namespace {

using namespace std::string_literals;

// The layout, with its two-space indentation and a space before each colon, differs from what a
// save writes. A comparison of the text therefore shows whether the file was rewritten at all. It
// also holds keys such as `javaDir` and `skipJreVersionCheck` that no edit here touches and that
// must survive one.
constexpr const char* OFFICIAL_FILE = R"({
  "profiles" : {
    "zz" : {
      "created" : "1970-01-02T00:00:00.000Z", "icon" : "Grass", "lastUsed" : "2024-05-01T08:00:00.123Z",
      "lastVersionId" : "latest-release", "name" : "", "type" : "latest-release"
    },
    "aa" : {
      "created" : null, "icon" : "Furnace", "javaDir" : "C:\\Java\\bin\\javaw.exe", "lastVersionId" : "1.20.1",
      "name" : "生存模式", "resolution" : { "height" : 480, "width" : 854 }, "skipJreVersionCheck" : true
    }
  },
  "settings" : { "crashAssistance" : true, "profileSorting" : "ByLastPlayed", "volume" : 0.1 },
  "version" : 6
})";

class Profiles : public testing::Test {
protected:
    Profiles()
    {
        // One lambda serves the four signals that carry an optional id, and a missing id is noted
        // as "none". `profiles_changed` carries nothing, so it is connected on its own below.
        const auto note = [this](auto signal, const std::string& name) {
            QObject::connect(&profiles, signal, &listener_, [this, name](const std::optional<QString>& id) {
                heard_.push_back(name + " " + to_std(id.value_or("none")));
            });
        };
        note(&ProfileManager::profile_created, "created");
        note(&ProfileManager::profile_updated, "updated");
        note(&ProfileManager::profile_removed, "removed");
        note(&ProfileManager::current_profile_changed, "current");
        QObject::connect(&profiles, &ProfileManager::profiles_changed, &listener_,
                         [this] { heard_.push_back("changed"); });
    }

    // Replaces the file and drops the signals of the load, so that `heard` starts with the edits
    // of the test. A failed `ASSERT_TRUE` ends this helper but not the test that called it.
    void load(std::string_view text)
    {
        write_file(profiles.path(), text);
        ASSERT_TRUE(profiles.load());
        heard();
    }

    /// The signals since the last call.
    std::vector<std::string> heard() { return std::exchange(heard_, {}); }
    Json on_disk() const { return read_json_file(profiles.path()); }

    std::vector<std::string> listed_ids()
    {
        std::vector<std::string> ids;
        for (const auto& profile : profiles.list_profiles())
            ids.push_back(profile.id);
        return ids;
    }

    fs::path picture(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        const auto path = app.work_dir() / fmt::format("{}x{}.png", width, height);
        image.save(to_qt(path));
        return path;
    }

    TestApp app;
    ProfileManager& profiles = app.profile_manager();

private:
    std::vector<std::string> heard_;
    // Declared last and so destroyed first: its connections end before `heard_` and `app` go, and
    // no signal sent while the application closes can reach a list that is gone.
    QObject listener_;
};

TEST_F(Profiles, EachEditIsSavedAndThenAnnounced)
{
    EXPECT_TRUE(profiles.is_loaded());
    const auto id = profiles.create_profile({.name = "A", .version_id = "1.21", .resolution = {{854, 480}}}).value();
    EXPECT_THAT(heard(), ElementsAre("created " + id, "changed"));
    EXPECT_EQ(on_disk()["profiles"][id]["gameDir"], app.game_dir().generic_string());
    EXPECT_EQ(profiles.get_profile(id)->resolution, (WindowSize{854, 480}));

    EXPECT_TRUE(profiles.set_current_profile(id));
    EXPECT_TRUE(profiles.update_last_used_time(id));
    // Choosing the current profile sends its own signal and then the general one, while a new time
    // of last use sends just the general one.
    EXPECT_THAT(heard(), ElementsAre("current " + id, "changed", "changed"));
    EXPECT_THAT(text_at(on_disk()["profiles"][id], "lastUsed").value(), testing::EndsWith("Z"));

    const auto copy = profiles.duplicate_profile(id, "B").value();
    EXPECT_EQ(profiles.get_profile(copy)->name, "B");
    EXPECT_TRUE(profiles.remove_profile(copy));
    EXPECT_THAT(heard(), ElementsAre("created " + copy, "changed", "removed " + copy, "changed"));

    EXPECT_TRUE(profiles.remove_profile(id));
    // Removing the current profile also clears the choice, which listeners hear after the removal
    // and before the general signal.
    EXPECT_THAT(heard(), ElementsAre("removed " + id, "current none", "changed"));
    EXPECT_EQ(on_disk()["lastPlayedProfileID"], nullptr);
    EXPECT_EQ(on_disk(), profiles.profiles());
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST_F(Profiles, AFileOfTheOfficialLauncherChangesOnlyWhereItWasEdited)
{
    load(OFFICIAL_FILE);
    EXPECT_EQ(profiles.get_profile("aa")->display_name, "生存模式");

    // Both values equal what the record already holds, and no current profile was set, so neither
    // call has anything to save.
    EXPECT_TRUE(profiles.update_profile("aa", {.name = "生存模式", .resolution = WindowSize{854, 480}}));
    EXPECT_TRUE(profiles.set_current_profile(std::nullopt));
    EXPECT_EQ(read_file(profiles.path()), OFFICIAL_FILE) << "Nothing changed, so nothing is saved.";
    EXPECT_THAT(heard(), IsEmpty());

    EXPECT_TRUE(profiles.update_profile("aa", {.version_id = "1.21", .java_args = "-Xmx2G"}));
    auto expected = parse_json(OFFICIAL_FILE);
    expected["profiles"]["aa"]["lastVersionId"] = "1.21";
    expected["profiles"]["aa"]["javaArgs"] = "-Xmx2G";
    // A real edit writes the whole document anew with four spaces of indentation. Apart from the
    // two edited values, the content must equal the parsed original.
    EXPECT_EQ(read_file(profiles.path()), expected.dump(4));
    // The backup holds the earlier file byte for byte, and not a reformatted copy of it.
    EXPECT_EQ(read_file(with_suffix(profiles.path(), ".bak")), OFFICIAL_FILE);
    EXPECT_THAT(heard(), ElementsAre("updated aa", "changed"));
}

TEST_F(Profiles, ASaveGoesAheadWithoutABackupThatWouldLeaveTheFolder)
{
    load(OFFICIAL_FILE);
    const auto backup = with_suffix(profiles.path(), ".bak");
    const TempDir elsewhere;
    const auto outside = write_file(elsewhere / "notes.txt", "the player's");
    // Writing the backup through this link would overwrite a file in another folder. The manager
    // has to notice the link, skip the backup with a warning and still save the profile.
    fs::create_symlink(outside, backup);

    EXPECT_TRUE(profiles.update_profile("aa", {.java_args = "-Xmx2G"}));
    EXPECT_EQ(on_disk()["profiles"]["aa"]["javaArgs"], "-Xmx2G");
    EXPECT_EQ(read_file(outside), "the player's");
    EXPECT_TRUE(fs::is_symlink(backup));
    EXPECT_THAT(app.ui().warnings(), ElementsAre(HasSubstr("A link stands at " + backup.string())));
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST_F(Profiles, AnUpdateTellsLeavingAValueFromClearingIt)
{
    load(OFFICIAL_FILE);
    profiles.update_profile("aa", {.game_dir = "relative/dir", .java_args = "-Xmx2G"});
    profiles.update_profile("aa", {.name = "Other"});
    // The second update names nothing but `name`, so the folder and the arguments set by the first
    // one stay. The record has no type, which reads as "custom".
    const LaunchProfile expected{"Other", "Other", "aa", "1.20.1", "custom", "relative/dir", "-Xmx2G", {{854, 480}}};
    EXPECT_EQ(profiles.get_launch_profile("aa"), expected);

    // Giving `std::nullopt` clears a value, unlike leaving the field out. The profile then has no
    // folder of its own, and the launch profile falls back to the game folder of the application.
    profiles.update_profile("aa", {.game_dir = std::nullopt, .java_args = std::nullopt, .resolution = std::nullopt});
    EXPECT_EQ(profiles.get_profile("aa")->game_dir, std::nullopt);
    EXPECT_EQ(profiles.get_launch_profile("aa"),
              (LaunchProfile{"Other", "Other", "aa", "1.20.1", "custom", app.game_dir(), "", std::nullopt}));
    EXPECT_FALSE(on_disk()["profiles"]["aa"].contains("resolution"));
}

TEST_F(Profiles, AFailedSaveLeavesMemoryAndFileAsTheyWere)
{
    load(OFFICIAL_FILE);
    {
        // The block ends the full file system before the checks below read the profile file again.
        const FullFileSystem full(profiles.path().parent_path(), {profiles.path().filename().string()});
        EXPECT_FALSE(profiles.create_profile({.name = "A", .version_id = "1.21"}));
        EXPECT_FALSE(profiles.update_profile("aa", {.name = "B"}));
        EXPECT_FALSE(profiles.remove_profile("aa"));
        EXPECT_FALSE(profiles.duplicate_profile("aa"));
        EXPECT_FALSE(profiles.set_current_profile("aa"));
        EXPECT_FALSE(profiles.update_last_used_time("aa"));
    }

    EXPECT_EQ(profiles.profiles(), parse_json(OFFICIAL_FILE));
    EXPECT_FALSE(profiles.is_modified());
    EXPECT_EQ(read_file(profiles.path()), OFFICIAL_FILE);
    EXPECT_THAT(heard(), IsEmpty());
    // One message for each of the six refused edits.
    EXPECT_EQ(app.ui().errors(),
              std::vector<std::string>(6, "Unable to save profile file: Unable to save profile. Try again later."));
}

TEST_F(Profiles, NoSaveWritesAFileThatTheNextStartCouldNotRead)
{
    load(OFFICIAL_FILE);
    // Two profiles with 6 MiB of arguments make a file of a little over 12 MiB, which is still
    // saved. A third would take it past 18 MiB, over the limit of 16.
    const std::string long_arguments(6 << 20, 'x');
    ASSERT_TRUE(profiles.update_profile("aa", {.java_args = long_arguments}));
    ASSERT_TRUE(profiles.update_profile("zz", {.java_args = long_arguments}));
    const auto saved = read_file(profiles.path());
    const auto kept = profiles.profiles();

    const LogRecorder log;
    EXPECT_FALSE(profiles.create_profile({.name = "A", .version_id = "1.21", .java_args = long_arguments}));
    EXPECT_THAT(app.ui().errors(), ElementsAre("Unable to save the profiles: they would take more than 16 MiB, the "
                                               "most that the launcher can read back."));
    EXPECT_THAT(log.text(), HasSubstr("more than the 16 MiB that are read back"));
    // The refused profile must not linger in memory either, where the next edit would run into the
    // same limit.
    EXPECT_EQ(profiles.profiles(), kept);
    EXPECT_EQ(read_file(profiles.path()), saved);
    EXPECT_EQ(parse_json(saved), kept);
}

TEST_F(Profiles, AFileThatAnEditWouldTakePastTheValuesThatAreReadBackIsKeptAndThePlayerToldWhy)
{
    // Every key and value counts, as the reader counts them: the file holds exactly as many as are read back.
    const std::function<std::size_t(const Json&)> values = [&](const Json& value) {
        // An object counts itself and its keys, anything else counts one, and the loop adds the
        // values inside. `{"a": [1, 2]}` makes 5: the object, the key, the array and two numbers.
        std::size_t count = value.is_object() ? 1 + value.size() : 1;
        // A number or a string is replaced by an empty array here, because iterating over a plain
        // JSON value yields that value itself and the recursion would not end.
        for (const auto& item : value.is_structured() ? value : Json::array())
            count += values(item);
        return count;
    };
    auto document = parse_json(OFFICIAL_FILE);
    // The empty array is added first so that its key and the array itself are counted before the
    // number of zeros is worked out. Each zero then adds exactly one.
    document["padding"] = Json::array();
    document["padding"] = std::vector<int>(MAX_DOCUMENT_VALUES - values(document), 0);
    ASSERT_EQ(values(document), MAX_DOCUMENT_VALUES);
    // Without indentation a zero takes about two bytes, so the file stays far below the limit on
    // its size and the number of values alone decides.
    load(dump_json(document, -1));
    const auto saved = read_file(profiles.path());
    app.i18n().set_language("zh-TW");

    EXPECT_FALSE(profiles.create_profile({.name = "A", .version_id = "1.21"}));
    EXPECT_THAT(app.ui().errors(), ElementsAre("無法儲存設定檔：內容會超過 1,000,000 個值，這是啟動器能讀回的上限。"));
    EXPECT_EQ(read_file(profiles.path()), saved);
}

TEST_F(Profiles, RefusedRequestsAreExplained)
{
    load(OFFICIAL_FILE);
    // The name is a space and an ideographic space, which together count as empty. All three
    // faults are told in one message.
    EXPECT_FALSE(profiles.create_profile({.name = " \u3000", .version_id = "", .resolution = {{800, 0}}}));
    EXPECT_FALSE(profiles.update_profile("aa", {.version_id = ""}));
    // Asking whether a profile exists reports nothing. The two calls after it each report the
    // unknown id, which makes four messages in all.
    EXPECT_FALSE(profiles.contains("gone"));
    EXPECT_FALSE(profiles.get_launch_profile("gone"));
    EXPECT_FALSE(profiles.set_current_profile("gone"));
    EXPECT_THAT(app.ui().errors(), ElementsAre("Profile name cannot be empty.\nVersion ID cannot be empty.\n"
                                               "Resolution width and height must be positive integers.",
                                               "Unable to update profile: Provided profile data is not valid.",
                                               "Profile ID gone does not exist.", "Profile ID gone does not exist."));
    EXPECT_EQ(read_file(profiles.path()), OFFICIAL_FILE);

    EXPECT_THAT(ProfileManager::validate_update({}).errors,
                ElementsAre(testing::Key("name"), testing::Key("version_id"), testing::Key("version_type"),
                            testing::Key("java_args"), testing::Key("icon")));
}

TEST_F(Profiles, AnEditKeepsWhatAnotherLauncherSavedMeanwhile)
{
    load(OFFICIAL_FILE);
    auto theirs = on_disk();
    theirs["profiles"]["new"] = {{"name", "Theirs"}, {"lastVersionId", "1.8"}};
    write_file(profiles.path(), theirs.dump());

    // The edit is applied to the file as it stands now, and not to the document loaded earlier,
    // which would drop the other launcher's new profile.
    EXPECT_TRUE(profiles.update_profile("aa", {.name = "Ours"}));
    theirs["profiles"]["aa"]["name"] = "Ours";
    EXPECT_EQ(on_disk(), theirs);

    write_file(profiles.path(), "{\"half written");
    // A file that cannot be parsed stops the edit, since saving over it would destroy what the
    // other program is still writing.
    EXPECT_FALSE(profiles.update_last_used_time("aa"));
    EXPECT_EQ(read_file(profiles.path()), "{\"half written");

    fs::remove(profiles.path());
    EXPECT_TRUE(profiles.remove_profile("zz"));
    // Memory held `zz`, `aa` and the other launcher's `new`. Without `zz`, two are left and are
    // written to a new file.
    EXPECT_THAT(on_disk()["profiles"], testing::SizeIs(2)) << "Memory outlives a deleted file.";
}

TEST_F(Profiles, AnEditThatMeetsAnotherLaunchersSaveIsMadeAgainOnWhatThatOneSaved)
{
    /// The other launcher saves while this one is saving: after this one has read the file, before it replaces it.
    struct Racing : ProfileManager {
        using ProfileManager::ProfileManager;
        bool save(const OptionalPath& path, bool create_backup) override
        {
            // The counter goes down only while it is positive, so once the races are used up,
            // saves go through undisturbed. `other` is a plain manager, and its own save is not
            // raced in turn.
            if (races > 0 && races-- > 0)
                EXPECT_TRUE(other->create_profile({.name = fmt::format("Theirs {}", made++), .version_id = "1.8"}));
            return ProfileManager::save(path, create_backup);
        }
        ProfileManager* other = nullptr;
        int races = 0;
        int made = 0;
    } ours(app);
    load(OFFICIAL_FILE);
    // `ours` was constructed before `load` wrote the file, so it has to read it first.
    ASSERT_TRUE(ours.reload());
    ProfileManager theirs(app);
    ours.other = &theirs;
    const auto names_on_disk = [&] {
        std::set<std::string> names;
        // The document needs a name of its own: `items()` refers to it, and a temporary would be
        // gone before the loop runs.
        const Json document = on_disk();
        for (const auto& [id, record] : document["profiles"].items())
            names.insert(record["name"].get<std::string>());
        return names;
    };

    // The first save finds the file changed. The edit is then made again on what the other manager
    // saved, and the second save goes through.
    ours.races = 1;
    const auto id = ours.create_profile({.name = "Ours", .version_id = "1.21"});
    ASSERT_TRUE(id);
    EXPECT_THAT(names_on_disk(), ElementsAre("", "Ours", "Theirs 0", "生存模式"));
    EXPECT_EQ(ours.profiles(), on_disk());

    // One race for each of the three tries, so that "Theirs 1" to "Theirs 3" are saved and the
    // renaming is given up.
    ours.races = 3;
    EXPECT_FALSE(ours.update_profile(*id, {.name = "Renamed"}));
    EXPECT_THAT(app.ui().errors(),
                ElementsAre("Unable to save profile file: The profile file was changed by another program."));
    EXPECT_THAT(names_on_disk(), ElementsAre("", "Ours", "Theirs 0", "Theirs 1", "Theirs 2", "Theirs 3", "生存模式"))
        << "Theirs are kept, and ours gave up after three tries.";
    // No races are left, so the same edit now succeeds on top of all that the other manager saved.
    EXPECT_TRUE(ours.update_profile(*id, {.name = "Renamed"}));
    EXPECT_THAT(names_on_disk(),
                ElementsAre("", "Renamed", "Theirs 0", "Theirs 1", "Theirs 2", "Theirs 3", "生存模式"));
}

TEST_F(Profiles, AFileThatCannotBeLoadedIsLeftAloneAndMemoryKept)
{
    load(OFFICIAL_FILE);
    // Well formed, and past what the launcher reads: the player is told so, and not that the file is corrupted.
    std::string padded = R"({"profiles": {}, "settings": {}, "pad": ")";
    // Fills the text up to 16 MiB and one byte. The closing quote and brace added below come on
    // top, so the file is too large by three bytes.
    padded.append((16 << 20) - padded.size() + 1, 'x');
    std::string numerous = R"({"profiles": {}, "settings": {}, "pad": [0)";
    // With the zero that opens the list this makes 1,000,001 numbers, one too many even before
    // keys are counted. At two bytes each they stay far below 16 MiB, so the other limit is not
    // met.
    for (int value = 0; value < 1'000'000; ++value)
        numerous += ",0";
    const std::pair<std::string, const char*> cases[] = {
        {"{", "Unable to load profile file: Unable to load profile. Profile may corrupted"},
        {padded + "\"}",
         "Unable to load the profiles: the file takes more than 16 MiB, the most that the launcher reads."},
        {numerous + "]}",
         "Unable to load the profiles: the file holds more than 1,000,000 values, the most that the launcher reads."},
        {R"({"name": "A modpack", "profiles": ["a"]})",
         "Invalid profile file. Try restarting the profile in settings page."},
        {R"({"profiles": {}, "settings": []})", "Invalid profile file. Try restarting the profile in settings page."},
    };
    // Each file must leave itself and the loaded profiles untouched, so `aa` is still there after
    // every failed reload.
    for (const auto& [text, message] : cases) {
        write_file(profiles.path(), text);
        EXPECT_FALSE(profiles.reload());
        EXPECT_EQ(app.ui().errors().back(), message);
        EXPECT_EQ(read_file(profiles.path(), text.size()), text);
        EXPECT_TRUE(profiles.contains("aa"));
    }
}

// As other launchers write the file: no settings, an alias without its version, a size of 0 x 0 or of the wrong kind,
// and records that cannot be launched at all.
constexpr const char* FOREIGN_FILE = R"({
    "profiles": {
        "text": {"name": "Text", "lastVersionId": "1.8", "resolution": "big"},
        "unnamed": {"type": "custom", "created": "2022-08-12T19:04:32+01:00"},
        "alias": {"name": "", "type": "latest-snapshot", "lastUsed": "2025-02-14T20:51:21+07:00"},
        "zero": {"name": "Zero", "gameDir": "D:\\Game", "resolution": {"width": 0, "height": 0}, "lastVersionId": "1.16.5"},
        "other": {"version": "1.21.8", "ram": 4096},
        "same name": {"name": "Zero", "lastVersionId": ""},
        "not a record": 7
    },
    "selectedProfile": "zero",
    "clientToken": "323"
})";

TEST_F(Profiles, RecordsThatOtherLaunchersWriteAreListedAsTheyMeanThem)
{
    load(FOREIGN_FILE);
    EXPECT_EQ(read_file(profiles.path()), FOREIGN_FILE) << "Loading writes nothing.";
    // `alias` leads as the one listed profile with a time of last use.
    EXPECT_THAT(listed_ids(), ElementsAre("alias", "text", "zero"));
    EXPECT_EQ(profiles.get_profile("alias")->display_name, "Latest Snapshot");
    // A size of 0 x 0 is read as no resolution, and a missing type as "custom". The Windows path
    // is passed on as it is written.
    const LaunchProfile zero{"Zero", "Zero", "zero", "1.16.5", "custom", "D:\\Game", "", std::nullopt};
    EXPECT_EQ(profiles.get_launch_profile("zero"), zero);
    // The record names no version, so its type stands in as the version id.
    EXPECT_EQ(profiles.get_launch_profile("alias")->version_id, "latest-snapshot");
    EXPECT_EQ(profiles.get_launch_profile("text")->resolution, std::nullopt);

    for (const auto* id : {"unnamed", "other", "same name", "not a record"}) {
        EXPECT_FALSE(profiles.contains(id)) << id;
        EXPECT_FALSE(profiles.set_current_profile(id)) << id;
        EXPECT_FALSE(profiles.get_launch_profile(id)) << id;
    }
    // A record without a name is told by its key. "Zero" is also the name of a profile that can be
    // launched, so the key is added to tell the two apart.
    EXPECT_THAT(app.ui().warnings(),
                ElementsAre("These profiles could not be read, so they cannot be launched. They stay in the profile "
                            "file as they are:\nunnamed\nother\nZero (key \"same name\")\nnot a record"));

    app.ui().clear();
    ASSERT_TRUE(profiles.update_profile("zero", {.name = "Renamed"}));
    ASSERT_TRUE(profiles.update_last_used_time("alias", *DateTime::parse("2026-01-02T03:04:05Z")));
    auto expected = parse_json(FOREIGN_FILE);
    expected["profiles"]["zero"]["name"] = "Renamed";
    expected["profiles"]["alias"]["lastUsed"] = "2026-01-02T03:04:05Z";
    // The file had no settings, and the first save adds an empty object for them. The unreadable
    // records and the unknown keys at the top level stay as they were.
    expected["settings"] = Json::object();
    EXPECT_EQ(on_disk(), expected) << "Only the edits, and the settings that the file lacked, at its end.";

    // A width of 0 is refused in an edit, although the same size in a file is accepted and read as
    // none.
    EXPECT_FALSE(profiles.update_profile("zero", {.resolution = WindowSize{0, 480}}));
    EXPECT_TRUE(profiles.update_profile("zero", {.resolution = WindowSize{854, 480}}));
    EXPECT_EQ(profiles.get_launch_profile("zero")->resolution, (WindowSize{854, 480}));
    EXPECT_TRUE(profiles.reload());
    EXPECT_THAT(app.ui().warnings(), IsEmpty()) << "The player has been told already.";
}

TEST_F(Profiles, RecordsThatCannotBeReadAreNamedSoThatEachCanBeFound)
{
    // The raw string has a delimiter because `(Default)"` contains the two characters that would
    // end a plain one.
    constexpr const char* FILE = R"json({"profiles": {
        "a1": {"name": "(Default)"},
        "b2": {"name": "(Default)", "lastVersionId": ""},
        "c3": {"name": "(Default)", "type": "custom"},
        "d4": {"name": "Lone"}
    }})json";
    // Three records share a name and are told apart by their keys. "Lone" is unique and needs
    // none.
    constexpr const char* TOLD =
        "These profiles could not be read, so they cannot be launched. They stay in the profile "
        "file as they are:\n(Default) (key \"a1\")\n(Default) (key \"b2\")\n"
        "(Default) (key \"c3\")\nLone";
    load(FILE);
    EXPECT_THAT(app.ui().warnings(), ElementsAre(TOLD));

    // Another file that uses the same keys holds profiles of its own, which the player has not been told of.
    const auto other = app.work_dir() / "other" / "launcher_profiles.json";
    write_file(other, FILE);
    app.ui().clear();
    ASSERT_TRUE(profiles.load(other));
    EXPECT_THAT(app.ui().warnings(), ElementsAre(TOLD));
    // The list is not cleared between the two loads, so a single entry shows that the second load
    // added no warning.
    ASSERT_TRUE(profiles.load(other));
    EXPECT_THAT(app.ui().warnings(), ElementsAre(TOLD)) << "Once for each file.";
}

/// Adds `rest` to the file once somebody has read it as it stands, as a program that saves it in place would.
std::jthread complete_once_read(const fs::path& file, std::string rest)
{
    // The watch is set before the thread starts, so a read that follows at once is not missed.
    // IN_CLOSE_NOWRITE comes when a reader closes the file, which is when it has seen the torn
    // text.
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, file.c_str(), IN_CLOSE_NOWRITE);
    return std::jthread([watch, file, rest = std::move(rest)] {
        pollfd read_done{.fd = watch, .events = POLLIN, .revents = 0};
        // Waits for ten seconds at most. If nobody reads the file by then, nothing is appended and
        // the thread still ends, so joining it cannot hang the test.
        if (poll(&read_done, 1, 10'000) == 1)
            std::ofstream(file, std::ios::app) << rest;
        close(watch);
    });
}

TEST_F(Profiles, ASharedFileReadInTheMiddleOfASaveIsReadAgainBeforeItCountsAsBroken)
{
    // In this mode a manager constructed afterwards uses the file in the game folder, so both
    // tests for shared files set it before they make one.
    app.configure<GeneralSettings>([](auto& general) { general.compatibility_mode = "official-launcher"; });
    const auto shared = app.game_dir() / "launcher_profiles.json";
    const std::string whole = OFFICIAL_FILE;
    const auto torn = whole.substr(0, whole.size() / 2);
    write_file(shared, torn);
    {
        // Declared before the manager, so the watch is in place when the constructor reads the
        // file. The thread is joined at the end of the block, before the file is written again.
        const auto writer = complete_once_read(shared, whole.substr(torn.size()));
        ProfileManager sharing(app);
        EXPECT_TRUE(sharing.contains("aa"));
    }
    EXPECT_THAT(app.ui().errors(), IsEmpty());

    // This time nobody completes the file, so reading it again does not help: the error is shown
    // and the edit refused.
    write_file(shared, torn);
    ProfileManager sharing(app);
    EXPECT_FALSE(sharing.create_profile({.name = "A", .version_id = "1.21"}));
    EXPECT_EQ(app.ui().errors().front(), "Unable to load profile file: Unable to load profile. Profile may corrupted");
    EXPECT_EQ(read_file(shared), torn);
}

TEST_F(Profiles, ASharedFileThatFailedToLoadAtFirstIsStillTheOneReloaded)
{
    app.configure<GeneralSettings>([](auto& general) { general.compatibility_mode = "official-launcher"; });
    const auto shared = write_file(app.game_dir() / "launcher_profiles.json", "{");
    ProfileManager sharing(app);
    EXPECT_FALSE(sharing.is_loaded());
    // Memory holds nothing that was loaded, so a save now would replace the player's file with an
    // empty one. Both the plain save and the edit must refuse.
    EXPECT_FALSE(sharing.save());
    EXPECT_FALSE(sharing.create_profile({.name = "A", .version_id = "1.21"}));
    EXPECT_EQ(read_file(shared), "{");

    write_file(shared, OFFICIAL_FILE);
    // The manager remembers the shared path although its first load failed, and reads it again
    // once the file is whole.
    EXPECT_TRUE(sharing.reload());
    EXPECT_TRUE(sharing.contains("aa"));
    fs::remove(shared);
}

TEST_F(Profiles, LoadingOverUnsavedChangesAsksFirst)
{
    /// A plugin's patch of `save` is the one place from which unsaved changes can be seen.
    struct LoadsWhileSaving : ProfileManager {
        using ProfileManager::ProfileManager;
        bool save(const OptionalPath& path, bool create_backup) override
        {
            // The flag is cleared before `load` runs, so a save made from within that load goes to
            // the base class and does not load again. At this point the new profile is in memory
            // but not yet in the file.
            return std::exchange(armed, false) ? load().success : ProfileManager::save(path, create_backup);
        }
        bool armed = false;
    } manager(app);

    // The answer decides what becomes of the new profile: with `false` the load drops it, with
    // `true` it stays.
    for (const bool keeps : {false, true}) {
        app.ui().answer(keeps);
        manager.armed = true;
        const auto id = manager.create_profile({.name = "A", .version_id = "1.21"}).value();
        EXPECT_EQ(manager.contains(id), keeps);
    }
    EXPECT_THAT(app.ui().questions(), testing::SizeIs(2));
}

TEST_F(Profiles, AreListedInTheOrderThatTheFileAsksFor)
{
    auto document = parse_json(R"({"lastPlayedProfileID": "current", "profiles": {
        "never":   {"name": "STRASSE", "lastVersionId": "b", "lastUsed": ""},
        "older":   {"name": " ",       "lastVersionId": "latest-release", "lastUsed": "2024-01-01T17:00:00+08:00"},
        "newer":   {"name": "Straße",  "lastVersionId": "A", "lastUsed": "2024-01-01T10:00:00Z"},
        "tied":    {"name": "",        "lastVersionId": "1", "lastUsed": "2024-01-01T10:00:00.000Z"},
        "odd":     {"name": " apple",  "lastVersionId": "1", "lastUsed": 5},
        "current": {"name": "森林",    "lastVersionId": "1"}}})");
    // With no sorting named, the last played profile leads although it has no time of its own.
    // `older` was used at 17:00+08:00, which is 09:00 UTC and so before the 10:00 of `newer` and
    // `tied`. Those two are equal and keep the order of the file, as do `never` and `odd`, whose
    // times cannot be read. A sorting of null gives the order of the file throughout.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"{}", {"current", "newer", "tied", "older", "never", "odd"}},
        {R"({"profileSorting": "ByName"})", {"odd", "older", "newer", "never", "tied", "current"}},
        {R"({"profileSorting": null})", {"never", "older", "newer", "tied", "odd", "current"}},
    };
    for (const auto& [settings, order] : cases) {
        document["settings"] = parse_json(settings);
        load(document.dump());
        EXPECT_EQ(listed_ids(), order) << settings;
    }
    // A blank name gives way to the version alias if there is one, and otherwise to a general
    // name. Spaces around a real name are trimmed.
    EXPECT_EQ(profiles.get_profile("older")->display_name, "Latest Release");
    EXPECT_EQ(profiles.get_profile("tied")->display_name, "Unnamed Profile");
    EXPECT_EQ(profiles.get_profile("odd")->display_name, "apple");
}

TEST_F(Profiles, AnIconIsCheckedAndScaledBeforeItIsStored)
{
    load(OFFICIAL_FILE);
    EXPECT_FALSE(profiles.update_profile_icon("aa", app.work_dir() / "none.png"));
    // The name ends in .png, but the content is no image, and it is the content that counts.
    EXPECT_FALSE(profiles.update_profile_icon("aa", write_file(app.work_dir() / "text.png", "text")));
    EXPECT_FALSE(profiles.update_profile_icon("aa", picture(200, 100)));
    EXPECT_THAT(app.ui().errors(),
                ElementsAre("Image file does not exist or is not a file", "Image format is not supported.",
                            "Profile icons must be square and at least 128 x 128 pixels."));

    EXPECT_TRUE(profiles.update_profile_icon("aa", picture(256, 256)));
    // The icon is stored in the record as a data URL, so it no longer depends on the picture file.
    // 256 x 256 comes back as 128 x 128.
    EXPECT_EQ(data_url_to_qt_image(profiles.get_profile("aa")->icon).size(), QSize(128, 128));
    EXPECT_THAT(app.ui().infos(), ElementsAre(HasSubstr("will be resized")));
    EXPECT_THAT(heard(), ElementsAre("updated aa", "changed", "changed"));
}

TEST_F(Profiles, AnIconThatCannotBeShownGivesTheDefaultOne)
{
    const auto file = picture(128, 128);
    const auto image_of = [&](const std::string& value) {
        return profile_icon(value, app.icon_dir()).pixmap(36).toImage();
    };
    // A picture may be given as a data URL, as bare Base64 or as a file path. Pixel 18, 18 is the
    // middle of the 36 pixel image, away from edges that scaling could blend.
    for (const auto& value : {bytes_to_data_url(read_file(file)), encode_base64(read_file(file)), file.string()})
        EXPECT_EQ(image_of(value).pixelColor(18, 18), Qt::red);

    const auto fallback = image_of("");
    EXPECT_EQ(fallback.size(), QSize(36, 36));
    // An icon name of the official launcher, broken Base64, a folder and a file that is no image
    // must each give that same picture. The `s` suffix makes every item a `std::string`, so that
    // the list has one type.
    for (const auto& value : {"Grass"s, "data:image/png;base64,@"s, app.work_dir().string(), profiles.path().string()})
        EXPECT_EQ(image_of(value), fallback) << value;
}

} // namespace
} // namespace brackwood
