#include "core_lib/game/version_info.hpp"
#include "support/expect.hpp"
#include "support/fake_vendor.hpp"

namespace brackwood {
namespace {

using testing::StartsWith;

TEST(VersionList, AnswersQuestionsAboutTheRootManifest)
{
    // The list is uneven on purpose: "1.1" appears twice, "w1" has a hash but no URL, and "latest"
    // names no snapshot.
    const Json root = parse_json(R"({"latest": {"release": "1.1"}, "versions": [
        {"id": "w1", "type": "snapshot", "sha1": "aa"}, {"id": "1.1", "type": "release", "url": "first"},
        {"id": "b1", "type": "old_beta"}, {"id": "1.1", "type": "release", "url": "second"}]})");

    EXPECT_EQ(get_latest_version(root), "1.1");
    EXPECT_THROW(get_latest_version(root, true), NoSpecifiedVersionKeyException);
    EXPECT_THAT(texts_of(get_available_version_types(root)), ElementsAre("snapshot", "release", "old_beta"));
    // Without options only the two releases count, and entries with the same ID are not merged.
    EXPECT_EQ(get_all_versions(root).size(), 2);
    EXPECT_EQ(get_all_versions(root, {.include_all_type = true}).size(), 4);
    // The specified type wins over is_snapshot. The results are pointers into root, so root has to
    // outlive them.
    EXPECT_THAT(get_all_versions(root, {.is_snapshot = true, .specified_type = "old_beta"}),
                ElementsAre(&root["versions"][2]));
    EXPECT_EQ(error_of([&] { get_all_versions(root, {.specified_type = "x"}); }),
              "No version matches specified type: x");

    // Of two entries with the same ID the first one decides.
    EXPECT_EQ(get_specific_version_manifest_url(root, "1.1"), "first");
    // An entry without a URL and an ID that is not listed fail with different exceptions.
    EXPECT_THROW(get_specific_version_manifest_url_and_hash(root, "w1"), VersionManifestFetchException);
    EXPECT_THROW(get_specific_version_manifest_url(root, "9"), NoSpecifiedVersionKeyException);
    EXPECT_THROW(get_all_versions(Json::object()), NoVersionFoundException);
    EXPECT_THROW(get_all_versions({{"versions", {1, 2}}}), TypeError);
}

TEST(VersionList, AWellFormedIdIsSafeInAPath)
{
    EXPECT_TRUE(validate_minecraft_version("26.1-snapshot_6+x"));
    // Besides the empty text these are a parent folder, a leading hyphen, a separator, a blank,
    // and a line break after an otherwise good ID.
    for (const char* id : {"", "..", "-x", "a/b", "a b", "1.0\n"})
        EXPECT_FALSE(validate_minecraft_version(id)) << id;
}

TEST(VersionDocument, IsValidWithItsIdAndAWayToStartAndLogsWhyItIsNot)
{
    const LogRecorder log;
    // inheritsFrom is enough by itself, even beside a mainClass that is not a text.
    EXPECT_NO_THROW(validate_version_manifest({{"id", "a"}, {"mainClass", 1}, {"inheritsFrom", "b"}}, "a"));
    // An empty mainClass counts as none. The exception has the same words for both documents; only
    // the log tells the reasons apart.
    const std::pair<Json, std::string> refused[] = {
        {{{"id", "a"}, {"mainClass", ""}}, "it has neither a mainClass nor an inheritsFrom"},
        {{{"id", "b"}, {"mainClass", "M"}}, "it is the document of another version"}};
    for (const auto& [document, reason] : refused) {
        EXPECT_EQ(error_of<ValueError>([&] { validate_version_manifest(document, "a"); }),
                  "Invalid manifest for version a");
        EXPECT_THAT(log.text(), testing::HasSubstr("Invalid manifest for version a: " + reason));
    }
    // Called without an ID, the function checks a root manifest: an empty list passes, an entry
    // with a number for its ID does not.
    EXPECT_NO_THROW(validate_version_manifest({{"versions", Json::array()}}));
    EXPECT_THROW(validate_version_manifest(parse_json(R"({"versions": [{"id": 1, "url": "u"}]})")), ValueError);
}

class VersionFiles : public testing::Test {
protected:
    TempDir dir;
    StandIn stand_in;
    FakeVendor vendor{stand_in};
    PublishedVersion version = vendor.publish({.id = "1.14 Pre-Release 5", .era = Era::Legacy});
    fs::path jar = dir / version.client.path;
};

TEST_F(VersionFiles, ADocumentIsStoredByteForByte)
{
    EXPECT_EQ(fetch_and_save_version_manifest(dir / "a/v.json", "1.14 Pre-Release 5"), version.document);
    EXPECT_EQ(read_file(dir / "a/v.json"), version.manifest.content);
    // One request is for the root manifest, which gives the URL, and one for the document itself.
    EXPECT_EQ(stand_in.count(), 2);

    EXPECT_EQ(fetch_and_save_version_manifest(dir / "root.json"), vendor.root_manifest());
}

TEST_F(VersionFiles, AnObjectIsStoredAsOneLineOfAscii)
{
    const Json document{{"z", "é,\n"}, {"a", {1, Json::object()}}};
    EXPECT_EQ(save_version_manifest(document, dir / "v.json"), document);
    // The keys stay in the order they were inserted, "z" before "a", and the separators are
    // followed by a blank.
    EXPECT_EQ(read_file(dir / "v.json"), R"({"z": "\u00e9,\n", "a": [1, {}]})");
}

TEST_F(VersionFiles, ALargeRootManifestIsStoredWithoutCopiesOfItsText)
{
    // Some 10 MB of text, as a hostile list of long ids would be: each copy of the text or of the read document would
    // show in the peak.
    Json root{{"latest", Json::object()}, {"versions", Json::array()}};
    for (int i = 0; i < 10'000; ++i)
        root["versions"].push_back({{"id", fmt::format("{}-{}", i, std::string(1000, 'x'))}, {"url", "u"}});
    // Measured in a process that runs this test alone, as what earlier tests left with the allocator changes where it
    // puts a growing text, and so the peak.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process reports through its exit code: 0 if the peak grew by less than 23 * 2^20 =
    // 24,117,248 bytes, against some 10 MB of text. Where the growth can't be measured it counts
    // as 0 and passes. The growth is read right after the save, before printing can add to it.
    EXPECT_EXIT(
        {
            const MemoryPeak memory;
            fetch_and_save_version_manifest(dir / "root.json", std::nullopt, &root);
            const auto grown = memory.growth().value_or(0);
            fmt::print(stderr, "The peak grew by {} bytes.\n", grown);
            std::_Exit(grown < (std::int64_t{23} << 20) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // The child judged only the memory; the returned value and the stored file are checked in this
    // process.
    EXPECT_EQ(fetch_and_save_version_manifest(dir / "root.json", std::nullopt, &root).size(), 2);
    EXPECT_EQ(read_json_file(dir / "root.json"), root);
}

TEST_F(VersionFiles, StoresOnlyWhatTheCacheReadsBack)
{
    // Compact and just under what an answer may be: a blank after each separator would take it past that.
    const auto root = root_manifest_of_size(MAX_BYTES_IN_MEMORY);
    ASSERT_LE(root.dump().size(), MAX_BYTES_IN_MEMORY);
    ASSERT_GT(root.dump().size() + 4 * root["versions"].size(), MAX_BYTES_IN_MEMORY)
        << "Two blanks in each entry, two at its end.";
    // The form with blanks would not fit, so this document has to be stored in a tighter one and
    // still read back the same.
    EXPECT_EQ(fetch_and_save_version_manifest(dir / "root.json", std::nullopt, &root), root);
    EXPECT_EQ(parse_json(read_file(dir / "root.json")), root);

    // Each letter escaped in ASCII takes six bytes: one that no form brings within the limit is refused.
    Json escaped{{"latest", Json::object()}, {"versions", Json::array()}, {"note", ""}};
    // At 16 MiB the limit is 16,777,216 bytes. The loop adds 2,796,203 letters, which make
    // 16,777,218 bytes once escaped, just too many. Through the reference the text grows in place
    // instead of being copied each time.
    for (std::size_t i = 0; i <= MAX_BYTES_IN_MEMORY / 6; ++i)
        escaped["note"].get_ref<std::string&>() += "é";
    EXPECT_THAT(error_of<VersionManifestSaveException>(
                    [&] { fetch_and_save_version_manifest(dir / "root.json", std::nullopt, &escaped); }),
                HasSubstr("more than the 16 MiB that is read back"));
    // The refused save leaves the earlier document as it was.
    EXPECT_EQ(parse_json(read_file(dir / "root.json")), root);
}

TEST_F(VersionFiles, AFailedFetchLeavesTheOldDocument)
{
    const auto dest = write_file(dir / "v.json", "old");
    // The root manifest is handed over, so the one reply that gets distorted is that of the
    // version document.
    const auto fetch = [&] { fetch_and_save_version_manifest(dest, "1.14 Pre-Release 5", &vendor.root_manifest()); };
    const auto answer = [&](const std::function<void(Reply&)>& change) { stand_in.disturb("https://", change, 1); };

    // A blank at the end leaves the JSON valid and the ID right, so only the comparison with the
    // published file can catch it.
    answer([](Reply& reply) { reply.body += " "; });
    EXPECT_THAT(error_of<VersionManifestSaveException>(fetch), StartsWith("Error saving version manifest:\nFile "));
    // This reply differs from the published file too, but the error is that of the document check,
    // which therefore comes first.
    answer([](Reply& reply) { reply.body = R"({"id": "other", "mainClass": "M"})"; });
    EXPECT_EQ(error_of<ValueError>(fetch), "Invalid manifest for version 1.14 Pre-Release 5");
    answer([](Reply& reply) { reply.status = 503; });
    EXPECT_THROW(fetch(), VersionManifestFetchException);
    answer([](Reply& reply) { reply.body = "<html>"; });
    // Without an ID or a root manifest, the distorted reply is the root manifest itself.
    EXPECT_THROW(fetch_and_save_version_manifest(dest), VersionManifestFetchException);
    EXPECT_THROW(save_version_manifest(std::string("[]"), dest), VersionManifestSaveException);

    // None of the failures may leave a partial or temporary file behind.
    EXPECT_THAT(files_under(dir.path()), ElementsAre("v.json"));
    EXPECT_EQ(read_file(dest), "old");
}

TEST_F(VersionFiles, UnpackingNamesTheSectionThatIsMissing)
{
    EXPECT_EQ(find_useful_part_in_specific_version_manifest(version.document).java_version, default_java_version());
    for (const char* key : {"minecraftArguments", "assetIndex", "downloads", "javaVersion", "libraries", "mainClass"}) {
        // Each round damages a fresh copy, so that only one section is wrong at a time. A 7 in
        // place of a section is reported as if the section were missing.
        Json damaged = version.document;
        damaged[key] = 7;
        EXPECT_THAT(
            error_of<VersionDataKeyNotFoundException>([&] { find_useful_part_in_specific_version_manifest(damaged); }),
            HasSubstr(fmt::format("\"{}\")", key)));
    }
}

TEST_F(VersionFiles, TheClientIsFetchedOnlyWhenItIsDamagedOrNotVerified)
{
    write_file(jar, "damaged");
    EXPECT_FALSE(check_core_file_exists_and_verify(version.document, jar));
    download_core_file(version.document, jar);
    // The second call finds a file that matches and sends no request, hence the count of 1.
    download_core_file(version.document, jar);
    EXPECT_TRUE(check_core_file_exists_and_verify(version.document, jar));
    EXPECT_EQ(stand_in.count(), 1);

    // Without verification a file that is there is not relied on, so it is fetched again although
    // it matches.
    download_core_file(version.document, jar, {.verify_hash = false});
    EXPECT_EQ(stand_in.count(), 2);
}

TEST_F(VersionFiles, AClientThatNeverEndsStopsAtTheSizeThatItsDocumentGives)
{
    // The reply has no end of its own, so the download has to stop by counting bytes, and then
    // remove what it wrote.
    stand_in.disturb("https://", [](Reply& reply) { reply.endless = true; });
    EXPECT_THAT(error_of<DownloadException>([&] { download_core_file(version.document, jar); }),
                HasSubstr(fmt::format("goes on past {} bytes", version.client.content.size())));
    EXPECT_THAT(files_under(dir.path()), IsEmpty());
}

TEST_F(VersionFiles, AClientWithoutADigestIsTakenOnlyOnRequest)
{
    // A reference, so the edit below changes the fixture's document, which every later call in
    // this test gets.
    Json& document = version.document;
    document["downloads"]["client"]["sha1"] = "";
    EXPECT_THROW(download_core_file(document, jar), VersionDataKeyNotFoundException);
    EXPECT_FALSE(path_exists(jar));

    download_core_file(document, jar, {.raise_for_null_hash = false});
    EXPECT_TRUE(check_core_file_exists_and_verify(document, jar, {.hash_required = false}));
    EXPECT_THROW(check_core_file_exists_and_verify(document, jar), VersionDataKeyNotFoundException);
    // The unknown algorithm is reported before the lack of a digest, which would also have failed
    // this call.
    EXPECT_THROW(check_core_file_exists_and_verify(document, jar, {.algorithm = "size"}),
                 UnsupportedHashAlgorithmException);
    EXPECT_THAT(error_of([&] { download_core_file(document, jar, {.is_server = true}); }), HasSubstr("Wants: server"));
}

} // namespace
} // namespace brackwood
