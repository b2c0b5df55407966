/*
 * Downloads a legacy version's assets from a fake vendor, then damages files, alters the index or
 * makes the server refuse, and checks what is repaired, reported or left alone. Assets are stored
 * as objects, and an old game also needs copies under readable names, whose folder depends on
 * flags in the index. The tests share one temporary game directory and one version document, so a
 * changed index has to be served and announced in that document before the next fetch.
 */
#include "game_files_fixture.hpp"

namespace brackwood {
namespace {

class Assets : public GameFiles {
protected:
    Assets() { publish(Era::Legacy); }

    Json index() const { return parse_json(version.asset_index.content); }

    // The digest in the version document changes along with the body, so a later failure comes
    // from what the index says and not from a hash mismatch. The published content stays as it
    // was, so index() still returns the original.
    void serve_index(const Json& index)
    {
        stand_in.serve(version.asset_index.url, dump_json(index));
        version.document["assetIndex"]["sha1"] = digest_of(dump_json(index));
    }

    const fs::path copies = assets / "virtual/legacy";
    const std::vector<std::string> names{"icons/icon_16x16.png", "lang/en_us.json", "sounds/step/grass1.ogg",
                                         "sounds/step/grass2.ogg"};
};

TEST_F(Assets, AnOldGameFindsThemByNameWhereItsIndexSays)
{
    EXPECT_THROW(find_correct_assets_dir("legacy", assets, game), AssetManifestException);
    fetch_assets();
    EXPECT_EQ(find_correct_assets_dir("legacy", assets, game), copies);
    EXPECT_EQ(files_under(copies), names);

    serve_index({{"objects", index()["objects"]}, {"map_to_resources", true}});
    fetch_assets();
    EXPECT_EQ(find_correct_assets_dir("legacy", assets, game), game / "resources");
    EXPECT_EQ(files_under(game / "resources"), names);
    // An index passed in by the caller decides in place of the saved one, which still asks for the
    // resources folder.
    EXPECT_EQ(find_correct_assets_dir("legacy", assets, game, {{"virtual", false}}), assets);
}

TEST_F(Assets, ADamagedCopyIsMadeAgainWithoutARequest)
{
    fetch_assets();
    take_requests();
    const auto& right = version.assets[1].content;
    // The wrong copy has the right length, so the check without hashing accepts it and only the
    // hashing check notices. The repair needs no request because the object itself is still sound.
    write_file(copies / "lang/en_us.json", std::string(right.size(), 'x'));
    EXPECT_TRUE(has_assets(true));
    EXPECT_FALSE(has_assets());
    fetch_assets();
    EXPECT_EQ(read_file(copies / "lang/en_us.json"), right);
    EXPECT_THAT(take_requests(), IsEmpty());

    // Halving an object changes its size, which is noticed even without hashing.
    cut_short(version.assets[1]);
    EXPECT_FALSE(has_assets(true));
}

TEST_F(Assets, CopiesWaitForEveryObjectUnlessSomeMayBeMissing)
{
    refuse(version.assets[0]);
    int asked = 0;
    // The false in the pair declines another attempt, and the failures handed back become the
    // result of the fetch.
    const auto give_up = [&](const std::vector<FileObject>& fails) { return ++asked, std::pair(false, fails); };
    EXPECT_THAT(fetch_assets({.redownload_callback = give_up}), ElementsAre(FileObject(game / version.assets[0].path)));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(path_exists(copies));

    EXPECT_EQ(fetch_assets({.allow_missing = true}).size(), 1);
    // One refused object leaves two names without a copy, because both grass sounds are backed by
    // the same object.
    EXPECT_THAT(files_under(copies), ElementsAre(names[0], names[1]));
    EXPECT_THAT(correct_assets_name_and_copy(index(), assets, dir / "export"), ElementsAre(names[2], names[3]));
    EXPECT_EQ(files_under(dir / "export"), files_under(copies));
}

TEST_F(Assets, ABadIndexNeverReplacesTheSavedOne)
{
    const auto saved = write_file(game / version.asset_index.path, "old");
    stand_in.serve(version.asset_index.url, "{}");
    EXPECT_THAT(error_of<AssetManifestSaveException>([&] { fetch_assets(); }), HasSubstr("hash mismatch"));
    // Skipping the hash check doesn't skip parsing: a body that isn't JSON is still refused before
    // it can replace the saved index.
    stand_in.serve(version.asset_index.url, "<html>");
    EXPECT_THROW(fetch_assets({.no_hash_check = true}), AssetManifestSaveException);
    refuse(version.asset_index);
    EXPECT_THROW(fetch_assets(), AssetManifestFetchException);

    EXPECT_EQ(read_file(saved), "old");
    EXPECT_EQ(files_under(game).size(), 1);
}

TEST_F(Assets, ASavedIndexThatCannotBeUsedFailsTheCheckAndIsFetchedAgain)
{
    for (const char* damaged : {"", "[]", R"({"objects": {}})", R"({"objects": {"a": {"hash": "?"}}})"}) {
        write_file(game / version.asset_index.path, damaged);
        EXPECT_FALSE(has_assets()) << damaged;
        // With hashing off, the damage has to be recognised from the index's structure, since a
        // digest comparison can't reveal it.
        fetch_assets({.no_hash_check = true});
        EXPECT_TRUE(has_assets()) << damaged;
    }
}

TEST_F(Assets, NothingInAnIndexLeadsOutOfItsFolder)
{
    fetch_assets();
    const auto files = files_under(dir.path());
    const Json entry = index()["objects"].front();
    for (const auto& name : {std::string("../evil"), std::string(R"(a\..\..\evil)"), std::string(R"(\evil)"),
                             std::string("C:evil"), (dir / "evil").string()}) {
        const Json hostile{{"objects", {{name, entry}}}, {"virtual", true}};
        serve_index(hostile);
        EXPECT_EQ(error_of<AssetManifestException>([&] { fetch_assets(); }), "Invalid destination path") << name;
        EXPECT_THROW(correct_assets_name_and_copy(hostile, assets, dir / "export"), AssetManifestException) << name;
    }

    // Twelve characters of "../" steps and 28 letters make 40, the length of a SHA-1 digest in
    // hex, so checking the length alone would let this through.
    serve_index({{"objects", {{"a", {{"hash", "../../../../" + std::string(28, 'a')}}}}}});
    EXPECT_THROW(fetch_assets(), AssetDataKeyNotFoundException);
    version.document["assetIndex"]["id"] = "../../../evil";
    EXPECT_THROW(fetch_assets(), AssetManifestException);
    EXPECT_THROW(has_assets(), AssetManifestException);
    EXPECT_THROW(find_correct_assets_dir("..", assets, game, index()), AssetManifestException);
    EXPECT_EQ(files_under(dir.path()), files);
}

} // namespace
} // namespace brackwood
