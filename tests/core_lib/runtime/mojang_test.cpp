#include "core_lib/runtime/mojang.hpp"

#include "core_lib/runtime/java.hpp"
#include "support/expect.hpp"
#include "support/fake_runtimes.hpp"

namespace brackwood {
namespace {

using ::testing::StartsWith;

constexpr const char* COMPONENT = "java-runtime-gamma";

Json link_to(const std::string& target)
{
    return {{"type", "link"}, {"target", target}};
}

class Runtime : public ::testing::Test {
protected:
    void install(const RuntimeInstallOptions& options = {}) const { download_java_runtimes(COMPONENT, dir, options); }

    // Publishes the component again with entries merged over the default ones, where an equal path
    // replaces the default. Call it before install, which reads what is published at that moment.
    void publish_with(const Json& entries)
    {
        runtimes.publish(COMPONENT, "17.0.8", [&](Json& files) { files.update(entries); });
    }

    // Cuts the component's base address off the requested ones, leaving paths such as
    // "lib/modules". Requests for the index or a manifest are not among them.
    std::vector<std::string> fetched_files() const
    {
        std::vector<std::string> names;
        for (const auto& request : stand_in.requests(FakeRuntimes::file_url(COMPONENT)))
            names.push_back(request.url.substr(FakeRuntimes::file_url(COMPONENT).size()));
        return names;
    }

    // Expects the default runtime in full, by running its java as well as by reading files. Other
    // files in the folder go unnoticed, so a test that cares about them checks them itself.
    void expect_complete() const
    {
        EXPECT_EQ(get_java_version(dir / "bin/java").raw, "17.0.8");
        // The masks ignore unrelated bits: java needs at least 0755, while modules may have no
        // execute bit at all.
        EXPECT_EQ(fs::status(dir / "bin/java").permissions() & fs::perms(0755), fs::perms(0755));
        EXPECT_EQ(fs::status(dir / "lib/modules").permissions() & fs::perms(0111), fs::perms::none);
        EXPECT_EQ(read_file(dir / "lib/modules"), "The modules of Java 17.0.8");
        EXPECT_EQ(read_file(dir / "lib/empty"), "");
        EXPECT_TRUE(is_folder(dir / "conf"));
        EXPECT_EQ(fs::read_symlink(dir / "legal/java.xml/LICENSE"), "../java.base/LICENSE");
        // Reads through the link, whose target counts from the link's own folder:
        // legal/java.xml/../java.base/LICENSE is legal/java.base/LICENSE.
        EXPECT_EQ(read_file(dir / "legal/java.xml/LICENSE"), "Terms of use");
    }

    // The order of these members matters, since they are initialized from top to bottom: runtimes
    // needs stand_in, publishing needs runtimes, and dir needs folder.
    StandIn stand_in;
    FakeRuntimes runtimes{stand_in};
    const Json requirement = runtimes.publish(COMPONENT, "17.0.8");
    TempDir folder;
    const fs::path dir = folder / "runtime";
};

TEST(RuntimeKey, FollowsTheVendorsNamesForEachPlatform)
{
    // The 64-bit Intel builds of Linux and macOS carry no architecture in their key. A platform
    // without a runtime gives no value, even when only its architecture is unknown, as with Linux
    // on aarch64.
    const std::vector<std::pair<PlatformInfo, std::optional<std::string>>> cases{{{"windows", "amd64"}, "windows-x64"},
                                                                                 {{"windows", "x86"}, "windows-x86"},
                                                                                 {{"linux", "x86_64"}, "linux"},
                                                                                 {{"linux", "i686"}, "linux-i386"},
                                                                                 {{"darwin", "x86_64"}, "mac-os"},
                                                                                 {{"darwin", "arm64"}, "mac-os-arm64"},
                                                                                 {{"linux", "aarch64"}, {}},
                                                                                 {{"freebsd", "amd64"}, {}}};
    for (const auto& [platform, key] : cases)
        EXPECT_EQ(get_current_platform_runtime_key(platform), key) << platform.platform_name << platform.arch;
}

TEST_F(Runtime, InstallsEveryKindOfEntryAndThenFetchesNothing)
{
    std::pair<std::string, double> progress;
    install({.progress_callback = [&](const std::string& label, double percent) { progress = {label, percent}; }});
    expect_complete();
    // The callback overwrites progress, so this is the last report. The folder and the link are
    // not counted among the 4 files.
    EXPECT_EQ(progress, std::pair(std::string("4 Files"), 100.0));

    stand_in.forget_requests();
    install();
    EXPECT_THAT(fetched_files(), IsEmpty());
}

TEST_F(Runtime, RepairsExactlyWhatIsDamaged)
{
    install();
    // As long as the original text, so only the digest can tell them apart.
    write_file(dir / "lib/modules", "The modules of Java 99.9.9");
    write_file(dir / "lib/players-own", "kept");
    fs::permissions(dir / "bin/java", fs::perms(0600));
    fs::remove(dir / "conf");
    fs::remove(dir / "lib/empty");
    fs::remove(dir / "legal/java.xml/LICENSE");
    fs::create_symlink("/etc/hostname", dir / "legal/java.xml/LICENSE");

    // With hashes off, the altered modules file passes on its size and only the deleted file is
    // left to fetch.
    const auto by_size =
        collect_runtime_files(get_support_runtime_manifest(runtimes.index(), COMPONENT), dir, {.no_hash_check = true});
    EXPECT_THAT(by_size.files, ElementsAre(FileObject(dir / "lib/empty")));

    stand_in.forget_requests();
    install();
    expect_complete();
    // The permissions, the folder and the link are put right without a download.
    EXPECT_THAT(fetched_files(), UnorderedElementsAre("lib/modules", "lib/empty"));
    EXPECT_TRUE(is_file(dir / "lib/players-own"));
}

TEST_F(Runtime, FailsOnADamagedDownloadUnlessTheCallbackFetchesIt)
{
    const auto url = FakeRuntimes::file_url(COMPONENT, "lib/modules");
    stand_in.disturb(
        url, [](Reply& reply) { reply.body = "tampered"; }, 2);

    // Turning off the hash check does not let a bad download through: the reply is still refused
    // and no file is left at its path.
    EXPECT_EQ(error_of<DownloadException>([&] { install({.no_hash_check = true}); }),
              "Unable to download some runtime files.\n");
    EXPECT_FALSE(path_exists(dir / "lib/modules"));

    // The callback gets the files that failed and returns whether all is well now, along with
    // those still failing. An empty list of fails therefore lets the install go on.
    install({.redownload_callback = [](const std::vector<FileObject>& files) {
        const auto fails = download_multiple_files(files).fails;
        return std::pair(fails.empty(), fails);
    }});
    expect_complete();
}

TEST_F(Runtime, RefusesAnIncompleteEntryByName)
{
    // The address is checked before the digest, so an entry with only a sha1 is reported for its
    // missing url. A link without a target shows up as "None".
    const std::vector<std::pair<Json, std::string>> cases{
        {Json::object(), "Runtime manifest missing file type. odd"},
        {{{"type", "socket"}}, "Unsupported file type: socket"},
        {{{"type", "link"}}, "Invalid source path: None"},
        {{{"type", "file"}, {"downloads", {{"raw", {{"sha1", "ab"}}}}}}, "Runtime manifest missing file url. odd"},
        {{{"type", "file"}, {"downloads", {{"raw", {{"url", "https://x"}}}}}},
         "Runtime manifest missing sha1 data from https://x"}};
    for (const auto& [entry, message] : cases) {
        const Json manifest{{"files", {{"odd", entry}}}};
        EXPECT_EQ(error_of<RuntimeManifestDataException>([&] { collect_runtime_files(manifest, dir); }), message);
    }
}

TEST_F(Runtime, WritesAndLinksNothingOutsideItsFolder)
{
    // A valid, downloadable entry, so that a refusal can only be due to the path it is listed
    // under.
    const auto file = runtimes.publish_file(COMPONENT, "payload", "payload");
    // Links have to be followed, not just normalized as text. With lib/up -> "..", lib/up is the
    // runtime folder itself, so lib/up/.. is its parent, although the text reduces to lib. The
    // same pair appears in both orders because a target may pass through a link that is listed
    // later.
    const std::vector<Json> attacks{
        {{"../outside", file}},
        {{"..\\outside", file}},
        {{(folder / "outside").string(), file}},
        {{"out", link_to("../outside")}},
        {{"out", link_to(folder.path().string())}},
        // By their text alone, all of these stay inside.
        {{"lib/up", link_to("..")}, {"lib/up/out", link_to("..")}, {"lib/up/out/outside", link_to("lib")}},
        {{"lib/up", link_to("..")}, {"out", link_to("lib/up/..")}},
        {{"out", link_to("lib/up/..")}, {"lib/up", link_to("..")}},
        {{"out", link_to("lib/up/..")}, {"lib/up", link_to("..")}, {"out/outside", link_to("lib")}}};
    for (const auto& attack : attacks) {
        SCOPED_TRACE(attack.dump());
        // Starts from nothing, so that a link left by the previous case cannot cause the refusal.
        fs::remove_all(dir);
        publish_with(attack);

        EXPECT_THAT(error_of<RuntimeManifestDataException>([&] { install(); }),
                    HasSubstr("outside the runtime directory"));
        // symlink_status does not follow links, so even a dangling link created outside would be
        // noticed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "outside")));
        EXPECT_FALSE(fs::is_symlink(dir / "out"));
    }
}

TEST_F(Runtime, DoesNotWriteThroughALinkAlreadyOnTheDisk)
{
    fs::create_directories(folder / "outside");
    fs::create_directories(dir);
    // The manifest itself is harmless here, but lib/modules would land in the other folder through
    // this link.
    fs::create_directory_symlink(folder / "outside", dir / "lib");

    EXPECT_THROW(install(), RuntimeManifestDataException);
    EXPECT_TRUE(fs::is_empty(folder / "outside"));
}

TEST_F(Runtime, ReplacesAnEmptyFolderWithALinkButNeverAFile)
{
    const auto link = dir / "legal/java.xml/LICENSE";
    // A file in the link's place may be the player's own, so the install stops instead of deleting
    // it. Below, an empty folder in the same place gives way, as nothing is lost with it.
    write_file(link, "the player's");
    EXPECT_EQ(error_of<LauncherException>([&] { install(); }),
              fmt::format("Failed to create symlink {0} -> ../java.base/LICENSE: Cannot create symlink: destination is "
                          "an existing file: {0}",
                          link));

    fs::remove(link);
    fs::create_directory(link);
    install();
    expect_complete();
}

TEST_F(Runtime, SaysWhatTheIndexLacks)
{
    // value() throws on a platform without a key, so this test needs a supported one.
    const auto key = get_current_platform_runtime_key().value();
    // In the last two cases the 7 and the textual manifest are passed over as unusable. An entry
    // whose manifest is an object with a url but no sha1 is an error instead.
    const std::vector<std::pair<Json, std::string>> cases{
        {Json::array(), "Root runtime manifest missing runtime key " + key + " data."},
        {{{key, {{"other", Json::array()}}}}, "Found require component section. But is empty: jre"},
        {{{key, {{"jre", {7, {{"manifest", "text"}}}}}}}, "No usable runtime manifest data found for component jre"},
        {{{key, {{"jre", {7, {{"manifest", {{"url", "https://x"}}}}}}}}},
         "Runtime manifest missing sha1 data from https://x"}};
    for (const auto& [index, message] : cases)
        EXPECT_EQ(error_of<RuntimeManifestDataException>([&] { get_support_runtime_manifest(index, "jre"); }), message);
}

TEST_F(Runtime, TrustsNoManifestThatFailsItsDigestOrItsFetch)
{
    // Valid JSON, but not the content whose digest the index holds. The final true in the call
    // below turns that comparison off, and the same manifest is accepted.
    stand_in.serve(FakeRuntimes::manifest_url(COMPONENT), R"({"files": {}})");
    EXPECT_THAT(error_of<RuntimeManifestFetchException>([&] { install(); }),
                HasSubstr(": Hash mismatch for runtime manifest from url "));
    EXPECT_NO_THROW(get_support_runtime_manifest(runtimes.index(), COMPONENT, true));

    // The index is read before the manifest, so its failure now hides the mismatch set up above.
    // The 404 below in turn comes before any parsing.
    stand_in.serve(MOJANG_RUNTIME_MANIFEST, "<html>");
    EXPECT_THAT(error_of<RuntimeManifestFetchException>([&] { install(); }),
                StartsWith("Unable to deserialize response data into dictionary: "));

    stand_in.reply(MOJANG_RUNTIME_MANIFEST, {.status = 404});
    EXPECT_THAT(error_of<RuntimeManifestFetchException>([&] { install(); }),
                StartsWith(fmt::format("Unable to fetch runtime manifest from {}: ", MOJANG_RUNTIME_MANIFEST)));
}

} // namespace
} // namespace brackwood
