/*
 * Checks how libraries are downloaded, verified, put on the class path and, for native jars,
 * unpacked, using a modern version from the fake vendor. Tests add records to the version
 * document, damage files on disk, and then compare what the check reports with what the download
 * does. The sequence under test is that missing jars are fetched first and natives are unpacked
 * only when none is lacking. Records with paths outside the libraries folder must not cause a
 * write there.
 */
#include "game_files_fixture.hpp"

namespace brackwood {
namespace {

class Libraries : public GameFiles {
protected:
    Libraries() { publish(Era::Modern); }

    // This changes only the document. A jar that should be downloadable has to be published by the
    // vendor as well.
    void add_library(const Json& library) { version.document["libraries"].push_back(library); }
    std::string classpath() const { return generate_classpath(version.document, libraries, "client.jar", platform); }
};

TEST_F(Libraries, TheClassPathHasThePlatformsJarsInOrderAndThenTheClient)
{
    EXPECT_EQ(error_of<FileError>([&] { classpath(); }), "Artifact com.google.code.gson:gson:2.10.1 missing.");
    fetch_libraries();
    const auto gson = game / version.libraries[0].path;
    const auto lwjgl = game / version.libraries[1].path;
    EXPECT_EQ(classpath(), fmt::format("{}:{}:client.jar", gson, lwjgl));
    // Windows separates class path entries with a semicolon, because a colon already follows its
    // drive letters.
    EXPECT_EQ(generate_classpath(version.document, libraries, "client.jar", {"windows", "amd64", "10.0.22631"}),
              fmt::format("{};{};client.jar", gson, lwjgl));
}

TEST_F(Libraries, TheCheckAndTheDownloadAgreeOnWhatIsDamaged)
{
    const auto jar = make_zip({{"a", "b"}});
    const std::pair<const char*, Json> cases[] = {
        {"a:md5:1", {{"md5", digest_of(jar, HashAlgorithm::Md5)}}},
        {"a:empty-sha1:1", {{"sha1", ""}, {"sha512", digest_of(jar, HashAlgorithm::Sha512)}}},
        {"a:no-digest:1", {{"sha1", ""}}},
    };
    fetch_libraries();
    for (auto [name, library] : cases) {
        SCOPED_TRACE(name);
        const auto path = libraries / display_text(vendor.publish_artifact(name, jar)["path"]);
        // This must be worked out before the name is added, because it counts the fields. The md5
        // row has no sha1 and the second row has two fields, so both have a digest; the last row
        // holds only an empty sha1 and has none.
        const bool has_digest = !library.contains("sha1") || library.size() > 1;
        library["name"] = name;
        add_library(library);
        // With a digest, a readable jar with other contents is damage enough. Without one, the
        // file has to be no zip at all for the damage to be noticeable.
        write_file(path, has_digest ? make_zip({{"a", "other"}}) : "<html>");
        take_requests();

        EXPECT_THAT(check_libraries_exists_and_verify(version.document, libraries), ElementsAre(path));
        fetch_libraries();
        // The second fetch must find the repaired jar sound. If download and check judged it
        // differently, it would be requested again and the count would be two.
        fetch_libraries();
        EXPECT_EQ(take_requests().size(), 1);
        EXPECT_TRUE(has_libraries());
    }
}

TEST_F(Libraries, TheCheckUsesOnlyTheAlgorithmsThatItIsAllowed)
{
    fetch_libraries();
    // The replacement is a readable jar, so only its digest gives it away.
    write_file(game / version.libraries[0].path, make_zip({{"another", "jar"}}));
    const auto check = [&](const LibraryCheckOptions& options) {
        return check_libraries_exists_and_verify(version.document, libraries, options).size();
    };
    EXPECT_EQ(check({}), 1);
    EXPECT_EQ(check({.verify_hash = false}), 0);
    // The version offers no md5 digest for this jar, so nothing is left to compare and it passes.
    // The strict option below turns that same situation into an error.
    EXPECT_EQ(check({.allow_algorithms = {"md5"}}), 0);
    EXPECT_THAT(error_of([&] { check({.allow_algorithms = {"md5"}, .throw_error_if_missing_hash = true}); }),
                HasSubstr("does not provide any hash that type is allowed in ['md5']"));
    EXPECT_EQ(error_of<ValueError>([&] { check({.allow_algorithms = {"size"}}); }), "Unsupported algorithm: size");
}

TEST_F(Libraries, TheCheckAnswersInTheVersionsOrderThoughTheLargestAreHashedFirst)
{
    fetch_libraries();
    // The declared size is set freely and has nothing to do with the real length of the jar.
    const auto add_sized = [&](const std::string& name, int size, const std::optional<std::string>& path = {}) {
        Json artifact = vendor.publish_artifact(name, make_zip({{"a", name}}));
        artifact["size"] = size;
        if (path)
            artifact["path"] = *path;
        add_library({{"name", name}, {"downloads", {{"artifact", artifact}}}});
        return libraries / display_text(artifact["path"]);
    };
    std::vector<fs::path> damaged;
    // Declared sizes rise from 1000 to 4000, so hashing the largest first runs opposite to the
    // version's order, and an answer given in hashing order would come out reversed.
    for (int size = 1; size <= 4; ++size)
        damaged.push_back(write_file(add_sized(fmt::format("a:sized-{}:1", size), size * 1000), "damaged"));
    EXPECT_THAT(check_libraries_exists_and_verify(version.document, libraries), testing::ElementsAreArray(damaged));

    // Those that would be read outside the folder are left out, and the order of the others holds.
    add_sized("a:first-evil:1", 1, "../first.jar");
    // Declared sizes of 1 and 1,000,000 put the two skipped records at opposite ends of the
    // hashing order, where a result matched to the wrong position would show.
    add_sized("a:second-evil:1", 1'000'000, "../second.jar");
    damaged.push_back(write_file(add_sized("a:sized-5:1", 5000), "damaged"));
    EXPECT_THAT(check_libraries_exists_and_verify(version.document, libraries), testing::ElementsAreArray(damaged));
}

TEST_F(Libraries, OneThatAnInstallerMakesIsNeverAskedFor)
{
    // The record has an empty address and says that this is to be ignored, so the jar can only
    // come from elsewhere.
    add_library(parse_json(R"({"name": "loader:made:1:client", "ignoreMissingURL": true,
                               "downloads": {"artifact": {"url": ""}}})"));
    // The path follows from the name by the Maven layout: group, artifact and version become
    // folders, and the classifier ends the file name.
    const auto made = libraries / "loader/made/1/made-1-client.jar";
    EXPECT_THAT(error_of<DependencyException>([&] { fetch_libraries(); }), HasSubstr(made.string()));
    EXPECT_THAT(error_of<FileError>([&] { classpath(); }), HasSubstr(made.string()));
    EXPECT_THAT(take_requests(), Not(Contains(HasSubstr("made"))));

    write_file(made, make_zip({{"a", "b"}}));
    fetch_libraries();
    EXPECT_TRUE(has_libraries());
    EXPECT_THAT(classpath(), HasSubstr(made.string()));
}

TEST_F(Libraries, ARecordWhosePathLeavesTheFolderIsSkippedAndTheOthersGoOn)
{
    fetch_libraries();
    // Every round starts again from this copy, so the bad records don't pile up.
    const Json sound = version.document;
    const auto files = files_under(dir.path());
    const auto other = game / version.libraries[0].path;
    for (const auto& path :
         {std::string("../../evil.jar"), std::string(R"(a\..\..\evil.jar)"), (dir / "evil").string()}) {
        for (const char* name : {"a:evil:1", "a:evil:1:natives-linux"}) {
            SCOPED_TRACE(path + " as " + name);
            Json artifact = vendor.publish_artifact(name, make_zip({{"evil.so", "x"}}));
            artifact["path"] = path;
            version.document = sound;
            add_library({{"name", name}, {"downloads", {{"artifact", artifact}}}});
            // Removing a good jar gives the fetch real work, which shows that the bad record
            // doesn't stop the others.
            fs::remove(other);
            const LogRecorder log;

            if (contains_text(name, "natives")) {
                // A native jar is unpacked, so it must be at hand: the unpacking refuses it by name.
                EXPECT_THAT(error_of<DependencyException>([&] { fetch_libraries(); }), HasSubstr(name));
                EXPECT_THAT(error_of<DependencyException>([&] { has_libraries(); }), HasSubstr(name));
            } else {
                EXPECT_THAT(check_libraries_exists_and_verify(version.document, libraries), ElementsAre(other));
                fetch_libraries();
                EXPECT_TRUE(has_libraries());
                // The class path can't leave a library out silently, since the game would then
                // start without it, so here the same record is an error.
                EXPECT_THAT(error_of<DependencyException>([&] { classpath(); }), HasSubstr(name));
                EXPECT_THAT(log.text(),
                            testing::AllOf(HasSubstr("Artifact a:evil:1 are not valid. Skipping..."),
                                           HasSubstr(fmt::format("Library a:evil:1 has a path that leaves the "
                                                                 "libraries folder: {}. Skipping.",
                                                                 path))));
            }
            // This holds for the native jar as well: its refusal comes at unpacking, after the
            // missing jar has been downloaded.
            EXPECT_TRUE(is_file(other));
        }
    }
    // The listing covers the whole temporary directory, so a file written beside the game folder
    // would show up too.
    EXPECT_EQ(files_under(dir.path()), files);
}

TEST_F(Libraries, NativesAreUnpackedOnlyOnceNothingIsMissing)
{
    refuse(version.libraries[0]);
    EXPECT_THROW(fetch_libraries(), DependencyException);
    // Declining a retry through the callback gives a DownloadException that lists the failed
    // paths, whereas without a callback the missing jar surfaces as a DependencyException.
    const auto give_up = [](const std::vector<FileObject>& fails) { return std::pair(false, fails); };
    EXPECT_THAT(error_of<DownloadException>([&] { fetch_libraries({.redownload_callback = give_up}); }),
                testing::EndsWith(":\n" + posix_path(game / version.libraries[0].path)));
    EXPECT_FALSE(path_exists(natives));

    // The callback repairs the server, downloads the failures itself and hands back what still
    // fails. The true lets the installation go on to the unpacking.
    fetch_libraries({.redownload_callback = [&](const std::vector<FileObject>& fails) {
        stand_in.mend();
        return std::pair(true, download_multiple_files(fails).fails);
    }});
    EXPECT_TRUE(has_libraries());
}

TEST_F(Libraries, ACutNativeJarIsRepairedEvenWithoutHashing)
{
    fetch_libraries();
    // A zip keeps its directory at the end, so a jar cut in half can't be opened, and that reveals
    // the damage without a digest.
    cut_short(version.natives[0]);
    EXPECT_FALSE(has_libraries());
    fetch_libraries({.verify_hash = false});
    EXPECT_TRUE(has_libraries());
}

// An archive with no entries is still valid, so finding nothing to unpack must not be taken for
// damage.
TEST_F(Libraries, ANativeJarWithoutMembersIsSound)
{
    const char* name = "a:hollow:1:natives-linux";
    add_library({{"name", name}, {"downloads", {{"artifact", vendor.publish_artifact(name, make_zip({}))}}}});
    fetch_libraries();
    EXPECT_TRUE(has_libraries());
}

TEST_F(Libraries, AVersionWhoseNativeJarsHoldOnlyFoldersIsWholeOnceUnpacked)
{
    // The version's own native jars are dropped, because the files they unpack would hide the case
    // being tested.
    Json kept = Json::array();
    for (const Json& library : version.document["libraries"]) {
        if (!contains_text(display_text(member(library, "name")), ":natives-"))
            kept.push_back(library);
    }
    version.document["libraries"] = kept;
    const char* name = "a:folders:1:natives-linux";
    const auto jar = make_zip({{"linux/", ""}, {"linux/x64/", ""}, {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0"}});
    add_library({{"name", name}, {"downloads", {{"artifact", vendor.publish_artifact(name, jar)}}}});

    EXPECT_FALSE(has_libraries());
    fetch_libraries();
    EXPECT_TRUE(has_libraries());
    // The folder holds no files although the version counts as whole, so completeness can't be
    // judged by whether anything was unpacked.
    EXPECT_THAT(files_under(natives), IsEmpty());
}

TEST_F(Libraries, ANativeThatAGameHasLoadedIsNeverWrittenInPlace)
{
    fetch_libraries();
    const auto native = natives / version.native_files[0];
    const auto right = read_file(native);
    const auto loaded = dir / "loaded";
    // The hard link stands for a running game that holds the file: both names lead to the same
    // data, so a write in place would change what is seen through either.
    fs::create_hard_link(native, loaded);
    fetch_libraries();
    // Fetching again leaves a correct native alone, so the two names still share one file.
    EXPECT_TRUE(fs::equivalent(native, loaded));

    // This write goes through to the linked name too. The fetch must then put a new file under the
    // native's name, which leaves the linked one with the older text.
    write_file(native, "an older build");
    fetch_libraries();
    EXPECT_EQ(read_file(native), right);
    EXPECT_EQ(read_file(loaded), "an older build");

    fs::remove(native);
    EXPECT_FALSE(has_libraries());
}

TEST_F(Libraries, APlatformWithoutNativesIsRefused)
{
    // This architecture is known, but the version has no natives for it. The next one isn't
    // supported at all, and gets a different exception.
    EXPECT_THROW(collect_native_artifacts(version.document, {"linux", "aarch64", "6.1"}), NativeResolveException);
    EXPECT_EQ(error_of<UnsupportedPlatformException>([&] {
                  collect_native_artifacts(version.document, {"linux", "riscv64", "6.1"});
              }),
              "Unsupported platform: key=linux, rule=linux, arch=None");
}

TEST_F(Libraries, TheNativesFolderIsTheLastOneNamedAndNeverOutside)
{
    // Each call appends an argument and the last one counts, so the loop below needs no reset
    // between its cases.
    const auto point_to = [&](const std::string& value) {
        version.document["arguments"]["jvm"].push_back("-Djava.library.path=" + value);
    };
    point_to(R"(${natives_directory}\a\b)");
    // Backslashes separate folders as slashes do, and the folder need not exist yet.
    EXPECT_EQ(locate_natives_extract_dir_by_manifest(version.document, natives), fs::weakly_canonical(natives / "a/b"));

    fs::create_directories(natives);
    fs::create_directory(dir / "outside");
    // The link has a harmless name but leads out of the root, so it can be caught only by
    // resolving it on disk, not by looking at the text.
    fs::create_directory_symlink(dir / "outside", natives / "link");
    // The first two values don't continue the placeholder with a separator. The next three do, but
    // what follows is empty, climbs out or contains a second path after a colon.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/lib", "Unsupported java.library.path extraction layout"},
        {"${natives_directory}x", "Unsupported java.library.path extraction layout"},
        {"${natives_directory}/", "Invalid native extraction subdirectory"},
        {R"(${natives_directory}/a\..\..\b)", "Invalid native extraction subdirectory"},
        {"${natives_directory}/java:/usr/lib", "Invalid native extraction subdirectory"},
        {"${natives_directory}/link/a", "Native extraction directory escapes its root"},
    };
    for (const auto& [value, message] : cases) {
        point_to(value);
        EXPECT_EQ(error_of<ValueError>([&] { fetch_libraries(); }), message);
    }
    // Each refusal comes before any download, so not even a library has been written.
    EXPECT_THAT(files_under(dir.path()), IsEmpty());
}

} // namespace
} // namespace brackwood
