#include "core_lib/common/pool.hpp"
#include "manager/game/java_manager.hpp"
#include "support/expect.hpp"
#include "support/fake_runtimes.hpp"
#include "support/test_app.hpp"

#include <sys/stat.h>

namespace brackwood {
namespace {

using ::testing::Field;
using ::testing::SizeIs;
using ::testing::StartsWith;

class JavaRuntimes : public ::testing::Test {
protected:
    // Writes the executable on each call, so a second call with the same name changes the version
    // of a Java already registered.
    fs::path java_in(const std::string& name, const std::string& version = "77.0.1") const
    {
        return write_fake_java(folder / name / "bin/java", version);
    }

    // The entry leaves out raw and homeDir, but its executable really exists, because java_in
    // creates it.
    Json stored(const std::string& id, const std::string& source) const
    {
        return {{"id", id}, {"major", ABSENT_JAVA_MAJOR}, {"executable", java_in(id).string()}, {"source", source}};
    }

    /// As at the next start of the launcher.
    JavaManager& restart(const std::optional<std::string>& content = {})
    {
        // Without content the file stays as the last manager left it. It is written before
        // emplace, which destroys the old manager and then builds the new one, so references to
        // the old one end here.
        if (content)
            write_file(file, *content);
        return java.emplace(app);
    }

    static Json needing(const Json& java_version) { return {{"javaVersion", java_version}}; }

    StandIn stand_in;
    FakeRuntimes runtimes{stand_in};
    TempDir folder;
    TestApp app;
    // This and java are both set up from app, so they have to stay below it.
    const fs::path file = app.work_dir() / "jvms.json";
    std::optional<JavaManager> java{app};
};

TEST_F(JavaRuntimes, SavesAsciiJsonThatTheNextStartReadsBack)
{
    const auto runtime = java->register_runtime(java_in("爪哇", "1.8.0_392"));

    EXPECT_EQ(read_file(file), fmt::format(R"([
    {{
        "id": "{0}",
        "major": 8,
        "raw": "1.8.0_392",
        "executable": "{1}/\u722a\u54c7/bin/java",
        "homeDir": "{1}/\u722a\u54c7",
        "source": "custom",
        "component": null
    }}
])",
                                           runtime.id, folder.path()));
    EXPECT_THAT(restart().list_runtimes(), ElementsAre(runtime));
}

TEST_F(JavaRuntimes, FillsInWhatAStoredEntryLeavesOut)
{
    // The 7 and the text are passed over. The first object gets a generated ID, raw from its major
    // and its home from two levels above the executable; the second has 8.9 cut to 8, the number 5
    // turned into a string and an empty homeDir replaced by home_dir.
    const auto listed = restart(R"([7, "text", {"major": "17", "executable": "/gone/bin/java"},
        {"id": 5, "major": 8.9, "raw": "8u1", "executable": "/gone/java", "homeDir": "", "home_dir": "/home"}])")
                            .list_runtimes();

    ASSERT_THAT(listed, SizeIs(2));
    EXPECT_THAT(listed[0].id, SizeIs(36));
    EXPECT_EQ(listed[0], (JavaRuntime{listed[0].id, 17, "17", "/gone/bin/java", "/gone", "system", {}, false}));
    EXPECT_EQ(listed[1], (JavaRuntime{"5", 8, "8u1", "/gone/java", "/home", "system", {}, false}));
    // Both entries stay listed, yet this call returns neither.
    EXPECT_THAT(java->get_or_cache_jvm_settings(), IsEmpty());
}

TEST_F(JavaRuntimes, DropsOnlyTheEntriesOfTheWrongShapeEachWithAWarning)
{
    const LogRecorder log;
    // The log counts entries from one, so 2, 3 and 4 are the bad ones: a word as major, a number
    // as executable and a major far beyond any integer type.
    const Json entries{stored("good", "custom"),
                       {{"major", "eight"}, {"executable", "/x"}},
                       {{"major", 8}, {"executable", 8}},
                       {{"major", 1e99}, {"executable", "/x"}},
                       stored("also good", "system")};

    EXPECT_THAT(restart(entries.dump()).list_runtimes(),
                ElementsAre(Field(&JavaRuntime::id, "good"), Field(&JavaRuntime::id, "also good")));
    EXPECT_THAT(log.text(), AllOf(HasSubstr("Skipped entry 2 of the JVM settings: \"major\" must be a number"),
                                  HasSubstr("Skipped entry 3 of the JVM settings: \"executable\" must be a string"),
                                  HasSubstr("Skipped entry 4 "), Not(HasSubstr("Unable to read JVM settings"))));
    // Lets a queued warning arrive first; without this the check for none could pass too early.
    QCoreApplication::processEvents();
    EXPECT_THAT(app.ui().warnings(), IsEmpty());
}

TEST_F(JavaRuntimes, TellsOfAnUnreadableFileOnceAndSetsItAsideOnlyAfterwards)
{
    const std::function<void()> damage[]{
        [&] { write_file(file, "{}"); },
        [&] { write_file(file, "["); },
    };
    for (const auto& place : damage) {
        fs::remove(file);
        place();
        app.ui().clear();
        const auto kind = fs::symlink_status(file).type();

        EXPECT_THAT(restart().list_runtimes(), IsEmpty());
        QCoreApplication::processEvents();
        EXPECT_THAT(app.ui().warnings(), ElementsAre(HasSubstr("could not be read")));
        // Reading alone leaves the damaged file where it was. The first save sets it aside, and
        // the second finds a good file and has nothing to report.
        EXPECT_EQ(fs::symlink_status(file).type(), kind);

        java->save_runtimes();
        java->save_runtimes();
        EXPECT_EQ(read_file(file), "[]");
        EXPECT_EQ(app.ui().warnings().size(), 1U);
    }

    // A save before the report's turn tells the player first.
    write_file(file, "[");
    app.ui().clear();
    restart().save_runtimes();
    EXPECT_EQ(app.ui().warnings().size(), 1U);
    QCoreApplication::processEvents();
    EXPECT_EQ(app.ui().warnings().size(), 1U);

    // Three damaged files were set aside above, and each must survive under a name of its own,
    // with none overwritten by a later one.
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(app.work_dir())) {
        if (!entry.path().filename().string().starts_with("jvms.json.unreadable"))
            continue;
        kept.push_back(entry.is_symlink()     ? "link to " + fs::read_symlink(entry).filename().string()
                       : entry.is_directory() ? "folder"
                                              : read_file(entry.path()));
    }
    EXPECT_THAT(kept, UnorderedElementsAre("{}", "[", "["));
}

TEST_F(JavaRuntimes, AnUnreadableFileLargerThanAnyListIsRenamedAsideNotCopied)
{
    // A rename keeps the inode and a copy gets a new one, so equal numbers show that the file was
    // moved.
    const auto identity_of = [](const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_ino;
    };
    write_file(file, "[");
    fs::resize_file(file, std::uintmax_t{64} << 30U); // sparse: no disk holds a second one
    const auto inode = identity_of(file);

    restart().save_runtimes();
    const auto aside = with_suffix(file, ".unreadable");
    EXPECT_EQ(identity_of(aside), inode);
    EXPECT_EQ(read_file(file), "[]");
}

TEST_F(JavaRuntimes, AFolderOrWhatALinkLeadsToIsNeverMovedAsideAndTheLauncherGoesOnWithoutIt)
{
    // What the player keeps there, and what the launcher keeps in the work directory, such as its game folder.
    const TempDir elsewhere;
    const auto documents = elsewhere / "Documents";
    const auto game = app.work_dir() / "game";
    const auto huge = elsewhere / "huge.json";
    write_file(documents / "letter.txt", "the player's");
    write_file(game / "options.txt", "the player's");
    write_file(huge, "[");
    fs::resize_file(huge, std::uintmax_t{64} << 30U); // Too large to copy, and not the launcher's to move.
    // In turn: a folder in the file's place, a link to a folder elsewhere, a link to a folder in
    // the work directory and a link to a file of 64 GiB.
    const std::function<void()> obstacles[]{
        [&] { write_file(file / "letter.txt", "the player's"); },
        [&] { fs::create_directory_symlink(documents, file); },
        [&] { fs::create_directory_symlink(game, file); },
        [&] { fs::create_symlink(huge, file); },
    };
    // Directory links are listed but not entered, which is the iterator's default. Only names are
    // compared, so the contents of the player's files are checked after the loop.
    const auto everything = [&] {
        std::vector<std::string> names;
        for (const auto& folder : {app.work_dir(), elsewhere.path()})
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                names.push_back(entry.path().lexically_relative(folder).generic_string());
        std::ranges::sort(names);
        return names;
    };
    for (const auto& place : obstacles) {
        // Removes a link itself and not what it points to, so the targets last through all four
        // rounds.
        fs::remove_all(file);
        place();
        const auto before = everything();
        const auto kind = fs::symlink_status(file).type();
        app.ui().clear();

        EXPECT_THAT(restart().list_runtimes(), IsEmpty());
        QCoreApplication::processEvents();
        EXPECT_THAT(app.ui().warnings(), ElementsAre(HasSubstr("goes on without it")));
        EXPECT_THROW(java->save_runtimes(), std::system_error);
        // A refresh carries on where an explicit save throws.
        EXPECT_NO_THROW(java->refresh_runtimes());
        EXPECT_THROW(java->save_runtimes(), std::system_error) << "Nor at any later save.";

        EXPECT_EQ(fs::symlink_status(file).type(), kind);
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(app.ui().warnings().size(), 1U);
    }
    EXPECT_EQ(read_file(documents / "letter.txt"), "the player's");
    EXPECT_EQ(read_file(game / "options.txt"), "the player's");
    EXPECT_EQ(fs::file_size(huge), std::uintmax_t{64} << 30U);
}

TEST_F(JavaRuntimes, KeepsThePlayersLinkWhenTheFileBehindItCannotBeRead)
{
    TempDir elsewhere;
    const auto target = elsewhere.path() / "jvms.json";
    fs::remove(file);
    fs::create_symlink(target, file);

    // Leading nowhere: told once, never replaced, and the launcher's own searches go on without it.
    app.ui().clear();
    EXPECT_THAT(restart().list_runtimes(), IsEmpty());
    QCoreApplication::processEvents();
    EXPECT_THROW(java->save_runtimes(), std::system_error);
    EXPECT_NO_THROW(java->refresh_runtimes());
    EXPECT_EQ(app.ui().warnings().size(), 1U);
    EXPECT_EQ(fs::read_symlink(file), target);
    EXPECT_FALSE(path_exists(target));

    // Leading to a damaged list: that file goes aside beside itself, and the new one is written through the link.
    write_file(target, "[");
    restart().save_runtimes();
    EXPECT_EQ(fs::read_symlink(file), target);
    EXPECT_EQ(read_file(target), "[]");
    EXPECT_EQ(read_file(elsewhere.path() / "jvms.json.unreadable"), "[");
}

TEST_F(JavaRuntimes, RegistersAnExecutableOnceHoweverItIsNamed)
{
    restart(Json{stored("first", "managed"), stored("second", "custom")}.dump());
    // java_in rewrites the first executable as version 78, so registering it through the link must
    // update that entry and keep its ID and source instead of adding a third.
    fs::create_symlink(java_in("first", "78"), folder / "link");

    const auto again = java->register_runtime(folder / "link");

    EXPECT_EQ(again, (JavaRuntime{"first", 78, "78", folder / "first/bin/java", folder / "first", "managed"}));
    EXPECT_THAT(java->list_runtimes(), ElementsAre(again, Field(&JavaRuntime::id, "second")));
    EXPECT_EQ(error_of<JavaRuntimeException>([&] { java->register_runtime("~/none"); }),
              fmt::format("Java executable does not exist: {}", home_directory() / "none"));

    EXPECT_FALSE(java->unregister_runtime("third"));
    EXPECT_TRUE(java->unregister_runtime("second"));
    EXPECT_THAT(restart().list_runtimes(), ElementsAre(again));
}

TEST_F(JavaRuntimes, LosesNoRegistrationMadeAtTheSameTime)
{
    std::vector<fs::path> executables;
    for (int index = 0; index < 16; ++index)
        executables.push_back(java_in(std::to_string(index)));

    // index / 2 sends tasks 0 and 1 to the first executable and 30 and 31 to the last, so each of
    // the 16 is registered twice. Fewer than 16 in the file would mean a lost registration, more a
    // duplicate.
    run_pool(32, 8, [&](std::size_t index) { java->register_runtime(executables[index / 2]); });

    EXPECT_THAT(restart().list_runtimes(), SizeIs(16));
}

TEST_F(JavaRuntimes, ARefreshReplacesOnlyTheSystemsRuntimesAndKeepsTheirIds)
{
    restart(Json{stored("found", "system"), stored("lost", "system"), stored("picked", "custom")}.dump());

    // The pattern matches found and picked but not lost. So lost is dropped although its file
    // still exists, found keeps its ID, and picked stays custom and is not listed twice.
    const auto search = java->refresh_runtimes({(folder / "[fp]*/bin/java").string()});

    std::vector<std::string> ours;
    for (const auto& runtime : search.runtimes) {
        // Real Java on the machine is found too, so only runtimes with the fakes' major are kept.
        if (runtime.major_version == ABSENT_JAVA_MAJOR)
            ours.push_back(runtime.id + " " + runtime.source);
    }
    EXPECT_THAT(ours, ElementsAre("picked custom", "found system"));
    EXPECT_THAT(search.runtimes, Contains(Field(&JavaRuntime::executable, real_java())));
    EXPECT_EQ(restart().list_runtimes(), search.runtimes);
}

TEST_F(JavaRuntimes, PrefersTheNamedThenManagedCustomSystemAndUnknownSources)
{
    restart(Json{stored("unknown", "imported"), stored("system", "system"), stored("custom 1", "custom"),
                 stored("custom 2", "custom"), stored("managed", "managed")}
                .dump());
    const auto choice = [&](const std::optional<std::string>& preferred = {}) {
        return java->resolve_runtime({.major_version = ABSENT_JAVA_MAJOR, .preferred_runtime_id = preferred})
            .value()
            .id;
    };

    EXPECT_EQ(choice("system"), "system");
    for (const char* best : {"managed", "custom 1", "custom 2", "system", "unknown"}) {
        // No entry is called absent, so the choice falls back to the source. Removing the winner
        // each round lets the next in rank show; custom 1 comes before custom 2, as in the stored
        // list.
        EXPECT_EQ(choice("absent"), best);
        java->unregister_runtime(best);
    }
    EXPECT_FALSE(java->resolve_runtime({}));
    EXPECT_FALSE(java->get_support_runtime_jvm_executable(ABSENT_JAVA_MAJOR));
    // Only the second call reports; resolve_runtime comes back empty without telling the player.
    EXPECT_THAT(app.ui().errors(), ElementsAre("No Java executable found for major version 77."));
}

TEST_F(JavaRuntimes, ReportsARuntimeThatHasGoneAndSearchesForAnother)
{
    // Registered under the major of the machine's real Java, so that the search has something to
    // find once this one is removed. The source then tells them apart: system, not custom.
    const auto gone = java->register_runtime(java_in("gone", std::to_string(real_java_major())));
    fs::remove(gone.executable);

    EXPECT_EQ(java->resolve_runtime({.major_version = real_java_major()}).value().source, "system");
    EXPECT_THAT(app.ui().errors(),
                ElementsAre(fmt::format("Some runtimes are no longer available after last check.\n{} ({}): {} > {}",
                                        gone.id, real_java_major(), gone.executable, gone.home_dir)));
}

TEST_F(JavaRuntimes, ListsTheVendorsComponentsNewestFirst)
{
    // Published out of order: 17.0.8 must go before 17.0.1 and 8u51, and a version without a
    // number comes last.
    for (const auto& [component, version] :
         {std::pair("jre-legacy", "8u51"), {"unnumbered", "next"}, {"beta", "17.0.1"}, {"gamma", "17.0.8"}})
        runtimes.publish(component, version);

    EXPECT_THAT(java->list_installable_components(), ElementsAre("gamma", "beta", "jre-legacy", "unnumbered"));
    EXPECT_EQ(java->list_installable_runtimes().at(2),
              (InstallableJavaRuntime{"jre-legacy", 8, "8u51", "2024-01-16T12:00:00+00:00"}));
}

TEST_F(JavaRuntimes, InstallsAComponentOnceWhenTwoAskForItTogether)
{
    const auto manifest = needing(runtimes.publish("delta", "77.0.2"));

    run_pool(2, 2, [&](std::size_t) { java->ensure_runtime(manifest, true); });

    EXPECT_EQ(stand_in.count(FakeRuntimes::file_url("delta")), 4);
    const auto listed = restart().list_runtimes();
    // Both callers share one installation, so a single managed entry is left.
    EXPECT_EQ(std::ranges::count(listed, "managed", &JavaRuntime::source), 1);
    // With the server offline the runtime can only come from what is already installed.
    stand_in.set_offline(true);
    const auto runtime = java->ensure_runtime(manifest, true);
    EXPECT_EQ(runtime.executable, app.work_dir() / "runtimes/delta/bin/java");
    EXPECT_EQ(runtime.component, "delta");
}

TEST_F(JavaRuntimes, FindsTheExecutableWithinAMacBundle)
{
    // Moves bin/java into the bundle and adds a directory also named java, which must not be taken
    // for the executable.
    runtimes.publish("bundle", "77", [](Json& files) {
        files = {{"jre.bundle/Contents/Home/bin/java", files["bin/java"]}, {"include/java", {{"type", "directory"}}}};
    });

    EXPECT_EQ(java->install_runtime("bundle").home_dir, app.work_dir() / "runtimes/bundle/jre.bundle/Contents/Home");
}

TEST_F(JavaRuntimes, SaysWhyNoRuntimeCanBeHad)
{
    runtimes.publish("older", "76");
    runtimes.publish("hollow", "77", [](Json& files) { files.erase("bin/java"); });
    runtimes.publish("../escape", "77");
    const auto failure = [&](const std::string& component, bool auto_install = true) {
        const auto manifest = needing({{"component", component}, {"majorVersion", ABSENT_JAVA_MAJOR}});
        return error_of<JavaRuntimeException>([&] { java->ensure_runtime(manifest, auto_install); });
    };

    // Without auto_install the published runtime is not tried. With it, 76 is installed first and
    // refused afterwards, because its version falls short of 77.
    EXPECT_EQ(failure("older", false), "No compatible Java runtime found (required major version: 77)");
    EXPECT_EQ(failure("older"), "Installed Java 76, but Minecraft requires Java 77");
    EXPECT_THAT(failure("hollow"), StartsWith("Installed runtime has no java.exe: "));
    EXPECT_EQ(failure("../escape"), "Invalid Java runtime component: ../escape");
    // Where runtimes/../escape would lead if the name were used as a path.
    EXPECT_FALSE(path_exists(app.work_dir() / "escape"));
    // A version manifest that names no Java is taken to need 8.
    EXPECT_EQ(JavaRequirement::of(Json::object()).major_version, 8);
}

} // namespace
} // namespace brackwood
