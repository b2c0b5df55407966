#include "core_lib/game/mod/forge_like.hpp"
#include "core_lib/game/mod/quilt.hpp"
#include "support/expect.hpp"
#include "support/fake_loaders.hpp"

namespace brackwood {
namespace {

using ::testing::StartsWith;

class LoaderServices : public ::testing::Test {
protected:
    static std::vector<std::string> versions_of(const std::vector<Json>& builds)
    {
        // Every build must have a "version" text, as the missing case is not handled here.
        std::vector<std::string> versions;
        for (const auto& build : builds)
            versions.push_back(*text_at(build, "version"));
        return versions;
    }

    const std::string fabric_list = "https://meta.fabricmc.net/v2/versions/loader/1.21";
    StandIn stand_in;
    FakeLoaders loaders{stand_in};
    LogRecorder log;
};

TEST_F(LoaderServices, FabricServesAGameVersionWithBlanksInItsId)
{
    const std::string game = "1.14 Pre-Release 5";
    const auto document = loaders.publish_build({.game_version = game, .build = "0.4.8+build.155", .stable = true});

    const auto builds = fabric::get_version_support_loader_list(game);
    EXPECT_EQ(fabric::get_loader_manifest_from_loader_data(game, builds.at(0)), document);
    // The blank and the plus sign are both escaped in the address, while the id compared below
    // comes from the unescaped texts.
    EXPECT_EQ(stand_in.requests().back().target,
              "/v2/versions/loader/1.14%20Pre-Release%205/0.4.8%2Bbuild.155/profile/json");
    EXPECT_EQ(fabric::get_full_version_string(game, "0.4.8+build.155"), text_at(document, "id"));
    EXPECT_EQ(fabric::is_version_supported_and_stable(game), (fabric::VersionSupport{true, true}));
    EXPECT_EQ(fabric::is_version_supported_and_stable("1.2"), (fabric::VersionSupport{false, false}));
}

TEST_F(LoaderServices, FabricSkipsEntriesWithoutAUsableBuild)
{
    // The first four entries fail in different ways: not an object, a loader of the wrong type, an
    // empty version and one that climbs out of its folder. One bad entry must not cost the caller
    // the two good ones.
    stand_in.serve(fabric_list, R"([3, {"loader": []}, {"loader": {"version": ""}}, {"loader": {"version": "../x"}},
                                    {"loader": {"version": "0.1"}}, {"loader": {"version": "0.2"}}])");

    EXPECT_THAT(versions_of(fabric::get_version_support_loader_list("1.21")), ElementsAre("0.1", "0.2"));
    EXPECT_THAT(log.text(), HasSubstr("Found corrupted or unsupported loader manifest"));
}

TEST_F(LoaderServices, FabricTellsAnUnsupportedVersionFromAFailure)
{
    // Two statuses and an empty list all mean that the game version is unknown to the service,
    // which is an answer and not a failure.
    for (const auto& reply : {Reply{.status = 400}, Reply{.status = 404}, Reply{.body = "[]"}}) {
        stand_in.reply(fabric_list, reply);
        EXPECT_EQ(error_of<LoaderUnsupportedSpecificVersion>([] { fabric::get_version_support_loader_list("1.21"); }),
                  "fabric does not support Minecraft 1.21.");
    }

    const auto failure = [&](const Reply& reply, std::chrono::milliseconds timeout = 60s) {
        stand_in.reply(fabric_list, reply);
        return error_of<VersionManifestFetchException>([&] {
            fabric::get_version_support_loader_list("1.21", fabric::FABRIC_META_LOADER_VERSION_ENDPOINT_V2, timeout);
        });
    };
    EXPECT_EQ(failure({.status = 503}), "HTTP error while fetch from " + fabric_list + ": HTTP Status: 503");
    // This is valid JSON of the wrong shape, so it has its own message, apart from the decode
    // error below.
    EXPECT_EQ(failure({.body = "{}"}), "Invalid loader version list in " + fabric_list);
    EXPECT_THAT(failure({.body = "<html>"}), StartsWith("JSON decode error while fetch from " + fabric_list));
    // Only this case shortens the timeout, since the server never completes its answer. The others
    // keep 60 seconds so that a slow machine does not turn them into timeouts.
    EXPECT_EQ(failure({.stall = true}, 200ms), "Timeout while fetch from " + fabric_list);
    // Comes last because the server stays offline from here on, and no later case could be
    // answered.
    stand_in.set_offline(true);
    EXPECT_THAT(failure({}), StartsWith("Connection error while fetch from " + fabric_list));
}

TEST_F(LoaderServices, AnIdWithASeparatorReachesNoAddressOrFolderName)
{
    for (const std::string id : {"../1.21", "a\\b", "..", ""}) {
        EXPECT_THROW(fabric::get_version_support_loader_list(id), ValueError);
        EXPECT_THROW(quilt::get_loader_manifest_from_loader_data("1.21", {{"version", id}}), ValueError);
        EXPECT_THROW(quilt::get_full_version_string("1.21", id), ValueError);
        EXPECT_THROW(forge_like::get_installer_url("forge", id), ValueError);
    }
    EXPECT_THROW(fabric::get_loader_manifest_from_loader_data("1.21", Json::object()), VersionDataKeyNotFoundException);
    // No request was made, so the ids were refused before an address was used. The empty id counts
    // as bad too, since it would leave out a part of the path.
    EXPECT_EQ(stand_in.count(), 0);
}

TEST_F(LoaderServices, QuiltListsTheNewestFirstAndSkipsWhatItCannotRead)
{
    // Published out of order on purpose. The numbers in a suffix count as numbers, so beta.10 is
    // newer than beta.9, pre is newer than beta, and the plain release comes before both.
    for (const auto* build : {"0.9.0", "0.10.0-beta.10", "nightly", "0.10.0", "0.10.0-pre.1", "0.10.0-beta.9"})
        loaders.publish_build({.loader = "quilt", .game_version = "1.21", .build = build});

    EXPECT_THAT(versions_of(quilt::get_version_support_loader_list("1.21")),
                ElementsAre("0.10.0", "0.10.0-pre.1", "0.10.0-beta.10", "0.10.0-beta.9", "0.9.0"));
    EXPECT_THAT(log.text(), HasSubstr("nightly"));
    EXPECT_EQ(error_of([] { quilt::get_version_support_loader_list("1.2"); }), "quilt does not support Minecraft 1.2.");
}

TEST_F(LoaderServices, ForgeListsTheBuildsOfOneGameVersionPastUnreadableIds)
{
    // "1.21.1-52.0.1" starts with the same text but belongs to another game version, so the part
    // before the hyphen must match as a whole.
    for (const auto* id : {"1.21-51.0.2", "nightly", "", "1.21.1-52.0.1", "1.21-../x", "1.21-51.0.1"})
        loaders.list_id("forge", id);

    EXPECT_THAT(forge_like::get_version_support_loader_list("1.21"), ElementsAre("1.21-51.0.2", "1.21-51.0.1"));
    EXPECT_THAT(log.text(), HasSubstr("Invalid Forge version: nightly"));
    EXPECT_THROW(forge_like::get_version_support_loader_list("1.2"), LoaderUnsupportedSpecificVersion);
}

TEST_F(LoaderServices, ForgeRefusesMetadataThatIsCutShortOrListsNothing)
{
    const auto fetch = [&](const char* body) {
        stand_in.serve(forge_like::FORGE_METADATA_URL, body);
        forge_like::fetch_forge_versions();
    };
    // The list of versions is complete here, but the elements around it are never closed. It must
    // be refused, or a download that was cut short could pass for the full list.
    EXPECT_THROW(fetch("<m><versioning><versions><version>1-1</version></versions>"), VersionManifestFetchException);
    // A version outside "versioning" does not count, so this is the same error as an empty list.
    EXPECT_THROW(fetch("<m><version>1-1</version></m>"), NoSpecifiedVersionKeyException);
    EXPECT_THROW(fetch("<m><versioning><versions/></versioning></m>"), NoSpecifiedVersionKeyException);
}

TEST(BuildIds, NameTheirGameVersion)
{
    // Forge ids split at the first hyphen, and an underscore in the game version becomes a hyphen.
    // NeoForge keeps the whole id as the build: 21.1.248 gives 1.21.1, and a zero in second place
    // is dropped, so 21.0.3 gives 1.21. With four numbers the game version is the first three
    // without an added "1.", as in 26.1.2. An id that starts with 0 holds the name of a snapshot.
    const std::array<const char*, 4> cases[]{
        {"forge", "1.7.10-10.13.4.1614-1.7.10", "1.7.10", "10.13.4.1614-1.7.10"},
        {"forge", "1.7.10_pre4-10.12.2.1137-prerelease", "1.7.10-pre4", "10.12.2.1137-prerelease"},
        {"neoforge", "21.1.248", "1.21.1", "21.1.248"},
        {"neoforge", "21.0.3-beta", "1.21", "21.0.3-beta"},
        {"neoforge", "26.1.2.71", "26.1.2", "26.1.2.71"},
        {"neoforge", "26.1.0.0-alpha.9+snapshot-6", "26.1-snapshot-6", "26.1.0.0-alpha.9+snapshot-6"},
        {"neoforge", "0.25w14craftmine.3-beta", "25w14craftmine", "0.25w14craftmine.3-beta"},
    };
    for (const auto& [loader, id, game_version, build] : cases)
        EXPECT_THAT(forge_like::split_forge_like_version(id, loader), ::testing::Pair(game_version, build));
    // A Forge id is refused for NeoForge, as are ids with too few numbers, with a letter in place
    // of a number, or with no text.
    for (const auto* id : {"1.20.1-47.1.5", "21.1", "21.x.3", ""})
        EXPECT_THROW(forge_like::split_forge_like_version(id, "neoforge"), ValueError) << id;
}

} // namespace
} // namespace brackwood
