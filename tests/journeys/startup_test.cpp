/*
 * Starts real launchers on a virtual display and checks what happens up to the first window:
 * defaults written, bad input reported, a second launcher turned away. Each test lays out a work
 * directory, starts one or more launchers on it, answers their boxes by window title, and then
 * compares exit status, output and files with what was there before. The order matters: files are
 * read before a launcher that must not change them starts, and mostly again after it has ended.
 * Tests about foreign owners and modes need root for some cases and skip those otherwise.
 */
#include "core_lib/common/process.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/constant.hpp"
#include "core_lib/game/profile_file.hpp"
#include "support/deep_documents.hpp"
#include "support/expect.hpp"
#include "support/fake_sign_in.hpp"
#include "support/full_disk.hpp"
#include "support/keyring.hpp"
#include "support/running_launcher.hpp"
#include "support/spyglass.hpp"

#include <unistd.h>

namespace brackwood {
namespace {

constexpr const char* WINDOW = RunningLauncher::WINDOW;

class Startup : public testing::Test {
protected:
    TempDir folder;
    // Initialised from `folder`, which must therefore stay declared above it.
    fs::path settings_file = folder / "data/settings.toml";
    VirtualDisplay display;
};

TEST_F(Startup, AFirstStartWritesTheDefaultsAndOnlyWarnsOfUnknownArguments)
{
    const ScopedVariable data_home("XDG_DATA_HOME", (folder / "share").string());
    // Qt itself knows -platform and would fail to start on a plugin named nonesuch. Both words
    // must instead come out as unknown, one line each, and the launcher must still run. No work
    // directory is given, so it has to be found through XDG_DATA_HOME.
    const RunningLauncher launcher({.arguments = {"-platform", "nonesuch"}, .display = &display});
    EXPECT_EQ(launcher.close(), 0);

    EXPECT_THAT(launcher.output(), testing::StartsWith("Unknown argument '-platform'\nUnknown argument 'nonesuch'\n"));
    EXPECT_TRUE(is_folder(folder / "share/Brackwood/game"));
    auto tables = split(read_file(folder / "share/Brackwood/data/settings.toml"), '\n');
    // Keeps the table headers alone: "[general]" stays, a line such as "language = 'en'" goes.
    // ElementsAre then checks their order too, and that no other table was written.
    std::erase_if(tables, [](const std::string& line) { return !line.starts_with('['); });
    EXPECT_THAT(tables, ElementsAre("[general]", "[appearance]", "[account]", "[plugins]", "[page-bar]", "[game]"));
}

TEST_F(Startup, TheExitStatusSaysWhyItDidNotStart)
{
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* output;
    } cases[]{
        {{"--help"}, 0, "Enable debug mode"},
        {{"--mode", "tiny"}, 2, "usage:"},
    };
    for (const auto& [arguments, status, output] : cases) {
        // Nothing closes these launchers; they have to end by themselves, or wait_for_exit has no
        // status to give.
        const RunningLauncher launcher({.work_dir = folder.path(), .arguments = arguments});
        EXPECT_EQ(launcher.wait_for_exit(), status);
        EXPECT_THAT(launcher.output(), HasSubstr(output));
    }
}

TEST_F(Startup, AMissingWorkDirectoryIsShownInABoxAndNotCreated)
{
    const RunningLauncher launcher({.work_dir = folder / "absent", .display = &display});
    display.close("Error");
    EXPECT_EQ(launcher.wait_for_exit(), 255);
    EXPECT_THAT(launcher.output(), HasSubstr(fmt::format("Work directory '{}' does not exist.", folder / "absent")));
    // Covers more than `absent`: a log or a lock left beside it would fail the check as well.
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(Startup, RelativeDirectoriesStartFromTheCallersOwn)
{
    fs::create_directory(folder / "work");
    const RunningLauncher launcher(
        {.work_dir = "work", .arguments = {"-gd", "files"}, .display = &display, .current_dir = folder.path()});
    EXPECT_EQ(launcher.close(), 0);

    EXPECT_TRUE(is_file(folder / "work/data/settings.toml"));
    EXPECT_TRUE(is_folder(folder / "files"));
    // Either path would mean that a relative name was resolved after the launcher had moved into
    // its work directory: "files" would become work/files, and "work" would become work/work.
    EXPECT_FALSE(path_exists(folder / "work/files") || path_exists(folder / "work/work"));
}

TEST_F(Startup, SettingsThatCannotBeReadMoveNoTokenAndStillOpenTheWindow)
{
    // A keyring has to be within reach here. Without one, tokens could not be moved at all, and
    // the check that it stays empty would prove nothing.
    const Keyring keyring;
    const std::function<void()> obstacles[]{
        // The text breaks off inside a string, so the file is no valid TOML, although the account
        // table has already begun.
        [&] { write_file(settings_file, "[account]\ncredentials_save_method = 'fi"); },
        [&] { write_file(settings_file, deep_key(100'000)); }, // Once, the end of the launcher before any window.
        [&] { fs::create_directories(settings_file / "inside"); },
    };
    for (const auto& place : obstacles) {
        // Each round starts from an empty folder, as a settings.toml left as a file by one
        // obstacle would stop the next from making a folder of that name.
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
        place();
        // Stays empty for the obstacle that is a folder; the last check of the round then looks
        // for `inside` instead.
        const auto settings = is_file(settings_file) ? read_file(settings_file) : "";
        write_accounts_file(folder.path());
        const auto accounts = read_file(folder / "accounts.json");
        const RunningLauncher launcher({.work_dir = folder.path(), .display = &display});

        display.close("Settings Error");
        EXPECT_TRUE(display.wait_for(WINDOW));
        EXPECT_EQ(launcher.close(), 0);
        // Read after the launcher has closed, so that a change made on the way out shows as well
        // as one made at the start.
        EXPECT_EQ(read_file(folder / "accounts.json"), accounts);
        EXPECT_THAT(keyring.secrets(), IsEmpty());
        EXPECT_TRUE(is_file(settings_file) ? read_file(settings_file) == settings
                                           : is_folder(settings_file / "inside"));
    }
}

TEST_F(Startup, AnUnreadableJavaListIsToldOnceInThePlayersLanguageAndLeftInPlace)
{
    const Spyglass screen(folder.path(), display);
    // The list ends after a comma with no closing bracket, so the JSON cannot be parsed although
    // its first entry is whole.
    const std::string content = R"([{"major": 8, "executable": "/java"},)";
    const auto jvms = write_file(folder / "jvms.json", content);
    const RunningLauncher launcher({.work_dir = folder.path(), .display = &display});

    const auto told = screen.find(fmt::format("無法讀取 {} 中的 Java 執行環境清單", jvms), "Label");
    EXPECT_EQ(told.window, "警告");
    display.press(told.window, "Return");
    screen.find(LAUNCHER_VERSION, "Label"); // The home page, no longer behind the box.
    // Counted after the home page has been found, since a count of zero taken earlier could merely
    // mean that a second box was still to come.
    EXPECT_EQ(display.count("警告"), 0U);
    EXPECT_EQ(launcher.close(), 0);
    EXPECT_EQ(read_file(jvms), content);
}

TEST_F(Startup, BadSettingsGiveOneReportAndStayUntouched)
{
    // The text parses as TOML; it is the values that are bad. Themes lie in data/themes under
    // their name, so '..' would lead out to data itself, and the last value is a number. Three bad
    // values must still give a single box.
    const std::string content =
        "[general]\nlanguage = 'xx'\n[appearance]\ntheme = '..'\n[game]\naction_after_launch = 1";
    write_file(settings_file, content);
    const RunningLauncher launcher({.work_dir = folder.path(), .display = &display});

    display.close("Settings Error");
    display.click(WINDOW, {36, 50}); // Home, which would otherwise be saved as the last page.
    EXPECT_EQ(display.count("Settings Error"), 0U);
    EXPECT_EQ(launcher.close(), 0);
    EXPECT_EQ(read_file(settings_file), content);
}

TEST_F(Startup, ASettingsFileThatLinksNowhereIsReportedAndStaysALink)
{
    const auto target = folder / "moved/settings.toml";
    fs::create_directories(settings_file.parent_path());
    // A link to a missing target looks like a missing file to a check that follows links. Writing
    // defaults in its place would replace the link or create `moved`, and the two last checks rule
    // out both.
    fs::create_symlink(target, settings_file);
    const RunningLauncher launcher({.work_dir = folder.path(), .display = &display});

    display.close("Settings Error");
    EXPECT_EQ(launcher.close(), 0);
    EXPECT_EQ(fs::read_symlink(settings_file), target);
    EXPECT_FALSE(path_exists(target.parent_path()));
}

TEST_F(Startup, OneWorkDirectoryTakesOneLauncherAtATimeUntilItEndsHoweverItEnds)
{
    write_english_settings(folder.path());
    write_file(folder / "launcher_profiles.json", dump_json(profile_document::get_profile_sample()));
    write_accounts_file(folder.path());
    // Maps each file's name to its bytes, so one comparison notices files that were added, removed
    // or changed.
    const auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const auto& name : files_under(folder.path()))
            files[name] = read_file(folder / name);
        return files;
    };
    const RunningLauncher first({.work_dir = folder.path(), .display = &display});
    ASSERT_TRUE(display.wait_for(WINDOW));
    // Taken once the first window is up, so that what the first launcher writes while starting is
    // already included.
    const auto before = contents();

    // Even a holder that does nothing at all, as in a debugger, keeps the folder.
    ::kill(static_cast<pid_t>(first.process().pid()), SIGSTOP);
    // The first launcher is stopped and can write nothing, so any change found below would be the
    // second's doing. It cannot answer a message either, so the second has to learn from the lock
    // alone that the folder is taken.
    const RunningLauncher second({.work_dir = folder.path(), .display = &display});
    display.close("Already Running");
    // Being turned away by a running launcher counts as an ordinary end, unlike a lock that cannot
    // be taken, which gives 255.
    EXPECT_EQ(second.wait_for_exit(), 0);
    EXPECT_EQ(contents(), before);
    ::kill(static_cast<pid_t>(first.process().pid()), SIGCONT);

    const TempDir another;
    // The lock belongs to one folder, so a launcher on another must open its window beside the
    // first.
    const RunningLauncher beside({.work_dir = another.path(), .display = &display});
    EXPECT_TRUE(wait_until([&] { return display.count(WINDOW) == 2; }));

    first.process().kill();
    ASSERT_TRUE(first.wait_for_exit());
    // The dead launcher's window has to be gone before the next start. Otherwise the wait for two
    // windows could be met by the old one and the one beside it, before the new launcher had
    // opened any.
    ASSERT_TRUE(wait_until([&] { return display.count(WINDOW) == 1; }));
    const RunningLauncher after_a_kill({.work_dir = folder.path(), .display = &display});
    EXPECT_TRUE(wait_until([&] { return display.count(WINDOW) == 2; }));
    EXPECT_FALSE(after_a_kill.process().poll());
}

TEST_F(Startup, TheLockOnTheFolderItselfKeepsASecondLauncherOutWhateverBecomesOfLauncherLock)
{
    // A theme whose own sheet marks every box, which the second launcher's box must wear too.
    const auto theme = folder / "data/themes/marked";
    write_file(theme / "theme.toml", "name = 'Marked'");
    fs::copy_file(source_dir() / "resources/themes/dark/palette.toml", theme / "palette.toml");
    write_file(theme / "styles/main.qss", "QMessageBox { background: #ff00ff; }");
    write_english_settings(folder.path(), "[appearance]\ntheme = 'marked'\n");
    const RunningLauncher first({.work_dir = folder.path(), .display = &display});
    ASSERT_TRUE(display.wait_for(WINDOW));
    // A lock belongs to the file, not to its name. A second launcher would create a new
    // launcher.lock here and lock it without meeting the first, so something else has to keep it
    // out.
    fs::remove(folder / "launcher.lock");

    const RunningLauncher second({.work_dir = folder.path(), .display = &display});
    // Pixel (2, 2) lies at the box's corner, clear of text and buttons. #ff00ff from the sheet
    // reads back as 0xffff00ff, with the opaque alpha in front.
    EXPECT_TRUE(wait_until([&] { return display.screenshot("Already Running").pixel(2, 2) == 0xffff00ffU; }));
    display.close("Already Running");
    EXPECT_EQ(second.wait_for_exit(), 0);
    EXPECT_EQ(display.count(WINDOW), 1U);
    EXPECT_EQ(first.close(), 0);
}

TEST_F(Startup, ABoxBeforeStartThatIsKilledLeavesNoCopyOfTheThemesPictures)
{
    // A theme whose sheet names a picture of its own, which the launcher shows through a copy.
    const auto theme = folder / "data/themes/pictured";
    write_file(theme / "theme.toml", "name = 'Pictured'");
    fs::copy_file(source_dir() / "resources/themes/dark/palette.toml", theme / "palette.toml");
    write_file(theme / "styles/main.qss", "QMessageBox { background-image: url(meadow.png); }");
    QImage meadow(64, 64, QImage::Format_RGB32);
    meadow.fill(Qt::darkGreen);
    ASSERT_TRUE(meadow.save(to_qt(theme / "styles/meadow.png")));
    write_english_settings(folder.path(), "[appearance]\ntheme = 'pictured'\n");
    // Started before TMPDIR is changed below, so that what turns up in the new temporary folder
    // comes from the second launcher's start and not from this one.
    const RunningLauncher first({.work_dir = folder.path(), .display = &display});
    ASSERT_TRUE(display.wait_for(WINDOW));
    // The first launcher is still running and may keep files here, so the folder is compared with
    // this list and not expected to be empty.
    const auto temp_before = files_under(folder / "temp");

    const TempDir system_temp;
    const TempDir runtime; // Else Qt makes one in the system's temporary folder.
    const ScopedVariable tmpdir("TMPDIR", system_temp.path().string());
    const ScopedVariable runtime_dir("XDG_RUNTIME_DIR", runtime.path().string());
    const RunningLauncher second({.work_dir = folder.path(), .display = &display});
    ASSERT_TRUE(display.wait_for("Already Running"));
    // Killed while its box is still open, so no cleaning up at the end of the process can be
    // relied on: a copy of the picture must already be gone, or must not lie in a folder at all.
    second.process().kill();
    ASSERT_TRUE(second.wait_for_exit());
    // Only the folder in which the test keeps what the launcher wrote.
    for (const auto& entry : fs::directory_iterator(system_temp.path()))
        EXPECT_TRUE(is_file(entry.path() / "output")) << entry.path();
    EXPECT_EQ(files_under(folder / "temp"), temp_before);
    EXPECT_EQ(first.close(), 0);
}

/// The user whom the tests that take another user run the launchers as, where the test is root.
constexpr unsigned NOBODY = 65534;

/// Whether that user can run the built program at all, which a build in a private folder keeps from another.
bool can_run_launcher_as(unsigned user)
{
    const auto id = std::to_string(user);
    // setpriv takes on the user and group and drops root's other groups, which could otherwise
    // grant access. `test -x` then runs as that user, who needs to be able to enter each folder on
    // the way: a build below a folder of mode 0700 owned by root gives a status other than 0.
    return run_process({"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "test", "-x",
                        (build_dir() / "brackwood").string()})
               .exit_code == 0;
}

/// Makes a work directory one that its launchers may enter but neither list nor write in, while the folders in it can
/// be written: as where its top is another user's, and its folders the player's. Root passes every mode, so where the
/// test is root, the folders go to another user, whom the launchers then run as.
class EnteredButNotRead {
public:
    // Call it when the contents are complete: files added later would keep their old owner, and
    // without root nothing more can be created at the top.
    explicit EnteredButNotRead(fs::path work_dir) : work_dir_(std::move(work_dir))
    {
        if (::geteuid() != 0) {
            // Mode 0111 takes reading and writing from the owner too, which is enough where the
            // launchers run as the test's own user.
            fs::permissions(work_dir_, fs::perms(0111));
            return;
        }
        user_ = NOBODY;
        // The iterator yields what is inside the folder but not the folder itself, so the top
        // remains root's. lchown changes a link and not the file it points to.
        for (const auto& entry : fs::recursive_directory_iterator(work_dir_))
            EXPECT_EQ(::lchown(entry.path().c_str(), NOBODY, NOBODY), 0) << entry.path();
        // For the other user the last digit counts: 1 lets them enter, but neither list nor write.
        fs::permissions(work_dir_, fs::perms(0711));
    }
    // Without the owner's rights back, a test that is not root could neither list nor empty the
    // folder afterwards.
    ~EnteredButNotRead() { fs::permissions(work_dir_, fs::perms::owner_all); }
    // A copy's destructor would open the folder again while the original was still meant to keep
    // it closed.
    EnteredButNotRead(const EnteredButNotRead&) = delete;
    EnteredButNotRead& operator=(const EnteredButNotRead&) = delete;

    /// Whom the launchers run as: absent for this process's own.
    std::optional<unsigned> user() const { return user_; }

    // With no other user, the launcher runs as the test itself does, and there is nothing to ask.
    bool can_run_launcher() const { return !user_ || can_run_launcher_as(*user_); }

private:
    fs::path work_dir_;
    std::optional<unsigned> user_;
};

TEST_F(Startup, AWorkDirectoryThatCanBeEnteredButNotReadStillTakesOneLauncherAtATime)
{
    const auto lock = folder / "launcher.lock";
    // Nothing at the top, or a launcher.lock there that the launchers cannot open, such as another user's.
    for (const bool unopenable_lock : {false, true}) {
        SCOPED_TRACE(unopenable_lock);
        fs::permissions(folder.path(), fs::perms::owner_all);
        fs::remove_all(folder.path());
        fs::create_directories(folder / "game");
        write_english_settings(folder.path());
        if (unopenable_lock) {
            write_file(lock, "");
            // Mode 000 shuts out the file's owner as well, so it still cannot be opened after the
            // file has gone to the other user.
            fs::permissions(lock, fs::perms::none);
        }
        // Comes after the last file is laid out and before the launchers are declared, so it is
        // destroyed after them and the folder keeps its mode for as long as they run.
        const EnteredButNotRead top(folder.path());
        if (!top.can_run_launcher())
            GTEST_SKIP() << "The built program cannot be run as another user.";

        const RunningLauncher first({.work_dir = folder.path(), .display = &display, .user = top.user()});
        ASSERT_TRUE(display.wait_for(WINDOW));
        const RunningLauncher second({.work_dir = folder.path(), .display = &display, .user = top.user()});
        display.close("Already Running");
        EXPECT_EQ(second.wait_for_exit(), 0);
        EXPECT_EQ(display.count(WINDOW), 1U);
        // The first launcher must have found something else to lock, not merely carried on after
        // failing at the top.
        EXPECT_THAT(first.output(), Not(HasSubstr("Unable to lock")));
    }
}

TEST_F(Startup, RootAndThePlayerOnATopOfRootsMeetWhicheverStartsFirstAndWhateverTheUmask)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "It takes root and another user.";
    const struct {
        bool root_first;
        // Decides whether one user can open what the other has created: a file asked for with 0666
        // becomes 0644 under 022, but 0600 under 077, which shuts the player out of root's files.
        unsigned umask;
        /// Where `data` is root's, the first folder that root can write is another than the player's first.
        bool data_of_root;
    } cases[]{
        {true, 022, false}, {true, 077, false}, {false, 022, false}, {false, 077, false},
        {true, 022, true},  {true, 077, true},  {false, 022, true},  {false, 077, true},
    };
    for (const auto& [root_first, umask, data_of_root] : cases) {
        SCOPED_TRACE(fmt::format("root first: {}, umask {:03o}, data of root: {}", root_first, umask, data_of_root));
        fs::remove_all(folder.path());
        // As an administrator shares a folder: the top is root's, to be entered alone, and the folders are the
        // player's, or all but root's `data`, whose settings the player may read.
        write_english_settings(folder.path());
        // Made in advance because the player cannot create folders in a top of mode 0711 that
        // belongs to root.
        for (const auto* name : {"game", "temp", "config", "log", "plugins", "profiles", "runtimes"})
            fs::create_directories(folder / name);
        const EnteredButNotRead top(folder.path());
        if (!top.can_run_launcher())
            GTEST_SKIP() << "The built program cannot be run as another user.";
        if (data_of_root) {
            // Has to follow the constructor of `top`, which has just given `data` to the other
            // user with all the rest. The iterator leaves out `data` itself, hence the separate
            // call after the loop.
            for (const auto& entry : fs::recursive_directory_iterator(folder / "data"))
                ASSERT_EQ(::lchown(entry.path().c_str(), 0, 0), 0);
            ASSERT_EQ(::lchown((folder / "data").c_str(), 0, 0), 0);
        }
        const LauncherSetup as_root{.work_dir = folder.path(), .display = &display, .umask = umask};
        // Copied so that the two setups differ in the user alone and share folder, display and
        // umask.
        auto as_player = as_root;
        as_player.user = top.user();

        const RunningLauncher first(root_first ? as_root : as_player);
        ASSERT_TRUE(display.wait_for(WINDOW)) << first.output();
        // Read between the two starts: what the first launcher wrote is included, so a difference
        // later points to the second.
        const auto settings = read_file(settings_file);
        const RunningLauncher second(root_first ? as_player : as_root);
        display.close("Already Running");
        EXPECT_EQ(second.wait_for_exit(), 0);
        EXPECT_EQ(display.count(WINDOW), 1U);
        EXPECT_EQ(read_file(settings_file), settings) << "The second launcher wrote nothing.";
    }
}

TEST_F(Startup, ALockThatCannotBeTakenKeepsEveryLauncherOutAndSaysWhy)
{
    constexpr const char* TOLD = "無法鎖定資料夾";
    const TempDir outside;
    const auto lock = folder / "launcher.lock";
    // A private file of the player's, which a name in the folder shares.
    const auto private_file = write_file(outside / "private", "theirs");
    fs::permissions(private_file, fs::perms::owner_read | fs::perms::owner_write);
    // Each of these puts something other than a plain file of its own under the lock's name. The
    // hard link would open without trouble, yet is the private file itself. Creating a file
    // through the link to `nowhere` would make one outside the folder. Opening the FIFO for
    // reading could wait without end for a writer.
    const std::function<void()> obstacles[]{
        [&] { fs::create_hard_link(private_file, lock); },
        [&] { fs::create_directory(lock); },
        [&] { fs::create_symlink(outside / "nowhere", lock); },
        [&] { fs::create_symlink(outside / "elsewhere", lock); },
        [&] { fs::create_directory_symlink(outside.path(), lock); },
        [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); },
    };
    // Written before the loop, because the obstacles are placed there and one links to this file.
    write_file(outside / "elsewhere", "theirs");
    for (const auto& place : obstacles) {
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
        place();

        // No settings: the box is in the default language, and nothing is there to be read.
        const RunningLauncher first({.work_dir = folder.path(), .display = &display});
        const RunningLauncher second({.work_dir = folder.path(), .display = &display});
        // Two boxes are expected because neither launcher may count as the holder: the second has
        // to fail in the same way as the first, not report that one is already running.
        ASSERT_TRUE(wait_until([&] { return display.count(TOLD) == 2; }));
        EXPECT_EQ(display.count(WINDOW), 0U);
        display.close(TOLD);
        // Waits for the first box to disappear, so that the next close reaches the other box and
        // not the one already on its way out.
        ASSERT_TRUE(wait_until([&] { return display.count(TOLD) == 1; }));
        display.close(TOLD);
        EXPECT_EQ(first.wait_for_exit(), 255);
        EXPECT_EQ(second.wait_for_exit(), 255);
        EXPECT_THAT(first.output(), HasSubstr("Unable to lock the work directory"));
        // The one entry is the obstacle itself, so neither launcher has put a folder, a log or
        // another lock beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
        // `nowhere` would be listed here if a launcher had created a file through the dangling
        // link, as would anything written through the link to the folder.
        EXPECT_THAT(files_under(outside.path()), ElementsAre("elsewhere", "private"));
    }
    EXPECT_EQ(read_file(outside / "elsewhere"), "theirs");
    // The hard link shares its mode with the private file, so a chmod on launcher.lock would show
    // up here.
    EXPECT_EQ(fs::status(private_file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Startup, AFolderThatCannotBeWrittenIsNamedInABoxInThePlayersLanguageAndEndsTheStart)
{
    // Runs one start that has to fail: a box of the given title, no main window, status 1, and
    // both the folder and the system's reason in the output. An ASSERT in here leaves the lambda
    // alone, and the test goes on with its next step.
    const auto told = [&](const LauncherSetup& setup, const std::string& title, const fs::path& named,
                          const char* why) {
        const RunningLauncher launcher(setup);
        ASSERT_TRUE(display.wait_for(title)) << launcher.output();
        EXPECT_EQ(display.count(WINDOW), 0U);
        display.close(title);
        EXPECT_EQ(launcher.wait_for_exit(), 1);
        EXPECT_THAT(launcher.output(), AllOf(HasSubstr(named.string()), HasSubstr(why)));
    };
    // A game folder whose parent is not there, in the language of the settings.
    write_english_settings(folder.path());
    // The box names the first folder that is missing and not the one asked for: with no/parent
    // wanted, `no` is what does not exist.
    told({.work_dir = folder.path(), .arguments = {"--game-dir", (folder / "no/parent").string()}, .display = &display},
         "Folder Cannot Be Used", folder / "no", "No such file or directory");
    EXPECT_FALSE(path_exists(folder / "no"));
    if (::geteuid() != 0)
        GTEST_SKIP() << "The rest takes root, to mount a disk and to be another user.";

    // A disk mounted read-only without game/, of whose folders only the top can be locked.
    const auto disk = folder / "disk";
    write_english_settings(disk);
    {
        // Kept in a block of its own so that it is gone before the next case begins.
        const ReadOnlyFileSystem read_only(disk, {"data/settings.toml"});
        told({.work_dir = disk, .display = &display}, "Folder Cannot Be Used", disk, "Read-only file system");
    }
    // An empty folder of another user's, and no settings to read: the box is in the default language.
    const auto theirs = folder / "theirs";
    fs::create_directory(theirs);
    // The other user has to pass through this folder to reach `theirs`; 0755 lets them do so
    // without letting them write.
    fs::permissions(folder.path(), fs::perms(0755));
    if (!can_run_launcher_as(NOBODY))
        GTEST_SKIP() << "The built program cannot be run as another user.";
    told({.work_dir = theirs, .display = &display, .user = NOBODY}, "無法使用資料夾", theirs, "Permission denied");
    // Root created the folder, so the launcher running as another user could leave nothing in it.
    EXPECT_TRUE(fs::is_empty(theirs));
}

} // namespace
} // namespace brackwood
