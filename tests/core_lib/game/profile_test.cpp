/*
 * Exercises the profile document functions, both on JSON in memory and on files in temporary
 * folders. The document tests start from the sample document with profiles of their own, call a
 * check or an edit, and compare keys or dumped text, so the order of keys counts as part of the
 * result. The file tests save and then read the bytes back. The tests share no state, but inside a
 * test later steps build on what earlier ones left, so the steps can't be reordered freely.
 */
#include "core_lib/common/files.hpp"
#include "core_lib/game/profile.hpp"

#include "support/expect.hpp"
#include "support/full_disk.hpp"
#include "support/sandbox.hpp"

namespace brackwood::profile_document {
namespace {

// Swaps only the profiles and keeps the sample's settings and version, so the outcome of a check
// depends on the records given.
Json document_with(std::string_view records)
{
    auto document = get_profile_sample();
    document["profiles"] = parse_json(records);
    return document;
}

// Returns the keys in the object's own iteration order. The ElementsAre checks rely on this to
// tell where a record stands, not only that it exists.
std::vector<std::string> keys_of(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    return keys;
}

TEST(ProfileFile, IsWrittenInTheSharedFormatWithItsPredecessorAsBackup)
{
    const TempDir folder;
    const auto file = folder / "new" / "profiles.json";
    const std::string sample = R"({
    "lastPlayedProfileID": null,
    "profiles": {},
    "settings": {
        "profileSorting": "ByLastPlayed",
        "showGameLog": true
    },
    "version": 6
})";
    create_or_save_profile_file(get_profile_sample(), file);
    EXPECT_EQ(read_file(file), sample);
    // A first save has no predecessor, so neither a backup nor a temporary file may lie beside the
    // result.
    EXPECT_THAT(files_under(file.parent_path()), ElementsAre("profiles.json"));

    create_or_save_profile_file(Json("生存"), file);
    EXPECT_EQ(read_file(file), "\"生存\"");
    EXPECT_EQ(read_file(with_suffix(file, ".bak")), sample);

    // With a backup path of its own, this save puts the string in "kept" and leaves the .bak file
    // alone. The next save makes no backup, or the 1 written here would replace one of the two.
    create_or_save_profile_file(Json(1), file, {.profile_file_bak_filepath = folder / "kept"});
    create_or_save_profile_file(Json(2), file, {.create_backup = false});
    EXPECT_EQ(read_file(folder / "kept"), "\"生存\"");
    EXPECT_EQ(read_file(with_suffix(file, ".bak")), sample);
}

TEST(ProfileFile, StaysInPlaceWhenASaveFails)
{
    const TempDir folder;
    const auto file = write_file(folder / "profiles.json", "old");
    // Saves a 1 over "old", so that a save which wrongly went through would show in the file's
    // content.
    const auto failure = [&](const SaveOptions& options) {
        return error_of<ProfileSaveException>([&] { create_or_save_profile_file(Json(1), file, options); });
    };
    EXPECT_EQ(failure({.overwrite = false}), "Profile file already exists: " + file.string());
    {
        // The block limits the full disk to this one save, because a later save in the test has to
        // succeed.
        const FullFileSystem full(folder.path(), {"profiles.json"});
        EXPECT_THAT(failure({}), testing::StartsWith("Unable to create profile file: "));
    }
    EXPECT_EQ(read_file(file), "old");
    // The link leads to a name that does not exist. The save is refused with a message of its own
    // instead of creating the target.
    fs::create_symlink("missing", folder / "linked.json");
    EXPECT_THAT(error_of<ProfileSaveException>([&] { create_or_save_profile_file(Json(1), folder / "linked.json"); }),
                testing::StartsWith("Unable to save profile file: "));

    // The backup is a courtesy, which no save waits for.
    write_file(folder / "profiles.json.bak" / "in the way", "");
    // A folder with a file in it now has the backup's name, so no backup can be made. The save
    // succeeds all the same and reports the path through the callback once.
    std::vector<fs::path> skipped;
    create_or_save_profile_file(Json(1), file,
                                {.backup_skipped = [&](const auto& backup) { skipped.push_back(backup.path); }});
    EXPECT_EQ(read_file(file), "1");
    EXPECT_THAT(skipped, testing::ElementsAre(folder / "profiles.json.bak"));
}

TEST(ProfileFile, TellsAMissingFileFromADamagedOne)
{
    const TempDir folder;
    EXPECT_THROW(read_profile_file(folder / "none"), ProfileException);
    EXPECT_THROW(read_profile_file(write_file(folder / "cut", "{\"profiles\":")), ProfileLoadException);
    // Reading asks only for well-formed JSON: a list is no profile document, yet it comes back
    // unchanged.
    EXPECT_EQ(read_profile_file(write_file(folder / "list", "[]")), Json::array());
}

TEST(ProfileCheck, WantsANameAVersionAndAUsableResolution)
{
    // Each change is laid over a valid record. The first flag is the answer of the plain check,
    // the second that of the check with repair switched on. Repair helps where the resolution is
    // not an object at all, such as "854x480", but not where it is an object with missing or
    // unusable numbers, such as {}.
    const struct {
        const char* change;
        bool valid;
        bool repairable;
    } cases[] = {
        {R"({"name": "", "created": null, "icon": 4})", true, true},
        {R"({"name": null})", false, false},
        {R"({"lastVersionId": ""})", false, false},
        {R"({"resolution": null})", true, true},
        {R"({"resolution": {"width": 854, "height": 480, "more": 1}})", true, true},
        {R"({"resolution": "854x480"})", false, true},
        {R"({"resolution": {}})", false, false},
        {R"({"resolution": {"width": 0, "height": 480}})", false, false},
        {R"({"resolution": {"width": 854, "height": true}})", false, false},
        {R"({"resolution": {"width": 854.0, "height": 480}})", false, false},
    };
    for (const auto& [change, valid, repairable] : cases) {
        Json record{{"name", "A"}, {"lastVersionId", "1.21"}};
        // The update replaces whole values by key: {"name": null} leaves lastVersionId at "1.21"
        // and only spoils the name.
        record.update(parse_json(change));
        // The plain check has to come first, since the repairing one may change the record.
        EXPECT_EQ(is_profile_valid(record), valid) << change;
        EXPECT_EQ(is_profile_valid(record, true), repairable) << change;
    }
}

TEST(ProfileCheck, RepairsPastAnInvalidProfileAndDropsItOnlyWhenAsked)
{
    auto document = document_with(R"({"bad": 1, "odd": {"name": "", "lastVersionId": "1", "resolution": []}})");
    // "bad" is a number, so the answer is false, but the check does not stop there: it still
    // removes the unusable resolution of "odd", which comes later.
    EXPECT_FALSE(is_profiles_valid(document, true));
    EXPECT_THAT(keys_of(document["profiles"]), ElementsAre("bad", "odd"));
    EXPECT_FALSE(document["profiles"]["odd"].contains("resolution"));
    // The third argument drops "bad", and what remains is valid.
    EXPECT_TRUE(is_profiles_valid(document, false, true));
    EXPECT_THAT(keys_of(document["profiles"]), ElementsAre("odd"));

    document["settings"] = Json::array();
    EXPECT_FALSE(is_profiles_valid(document));

    // The recorder has to exist before the calls whose messages it collects. An empty object has
    // no profiles, which is why the second message speaks of null.
    const LogRecorder log;
    EXPECT_FALSE(is_profile_exists(Json::array(), "odd"));
    EXPECT_FALSE(is_profile_exists(Json::object(), "odd"));
    EXPECT_THAT(log.text(), HasSubstr("Profile type is not valid: array"));
    EXPECT_THAT(log.text(), HasSubstr("Profile map type is not valid: null"));
}

TEST(ProfileEdits, AppendNewProfilesAndKeepTheOthersInPlace)
{
    auto document = document_with(R"({"first": {"name": "Survival", "lastVersionId": "1.21", "theirs": [1]}})");
    // An empty resolution counts as none: the created record has no such key.
    const auto created = create_profile(document, {.version_id = "1.8", .resolution = Json::object()});
    // The copy is taken before the update below, so it keeps the old name and version and the
    // unknown key "theirs".
    const auto copy = duplicate_profile(document, "first");
    Json replacement{{"name", ""}, {"lastVersionId", "1.20"}};
    // An update replaces the record instead of merging into it, so "theirs" disappears, while the
    // profile keeps its place as the first.
    update_profile(document, "first", replacement);
    set_last_used_time(document, "first", DateTime::parse("2024-03-01T10:00:00+00:00").value());

    EXPECT_THAT(created, testing::MatchesRegex("[0-9a-f]{32}"));
    EXPECT_THAT(keys_of(list_profiles(document)), ElementsAre("first", created, copy));
    EXPECT_THAT(keys_of(get_profile(document, created)),
                ElementsAre("name", "created", "gameDir", "lastVersionId", "lastUsed", "type", "javaArgs", "icon"));
    EXPECT_EQ(get_profile(document, copy).dump(), R"({"name":"Survival Copy","lastVersionId":"1.21","theirs":[1]})");
    EXPECT_EQ(get_profile(document, "first").dump(),
              R"({"name":"","lastVersionId":"1.20","lastUsed":"2024-03-01T10:00:00Z"})");
    // Creating, copying and updating profiles does not select any of them.
    EXPECT_EQ(get_current_profile_id(document), std::nullopt);
}

TEST(ProfileEdits, ChangeNothingWhenTheyFail)
{
    auto document = document_with(R"({"a": {"name": "A", "lastVersionId": "1.21"}})");
    const auto before = document;
    Json invalid{{"name", "A"}};
    EXPECT_EQ(error_of<ProfileKeyNotFoundException>([&] { remove_profile(document, "b"); }),
              "Specified profile id b not found.");
    EXPECT_THROW(duplicate_profile(document, "b"), ProfileKeyNotFoundException);
    EXPECT_THROW(set_last_used_time_to_current(document, "b"), ProfileException);
    EXPECT_EQ(error_of<ProfileException>([&] { update_profile(document, "a", invalid); }),
              "Provided profile data is not valid.");
    // The 0 brings up the error about the ID, even though the record lacks its version as well.
    EXPECT_EQ(error_of<ProfileException>([&] { add_profile(document, invalid, 0); }),
              "Unable to generate a unique profile ID.");
    // One comparison after all the failures is enough, as a partial edit by any of them would
    // still show here.
    EXPECT_EQ(document, before);

    remove_profile(document, "a");
    // With no profiles left the message is a different one from that for an unknown ID.
    EXPECT_EQ(error_of<ProfileException>([&] { remove_profile(document, "a"); }), "No profiles exists");
}

TEST(ProfileObject, ReadsWronglyTypedValuesAsAbsentAndWritesAValidRecordBack)
{
    const auto document = document_with(R"({"a": {"name": "A", "lastVersionId": "1.21", "created": null,
        "lastUsed": 7, "type": [], "icon": false, "gameDir": {}, "javaArgs": 1.5}})");
    const auto profile = convert_profile_data_to_object(document, "a");
    // std::get throws unless the null was turned into a time, which the next lines expect to be
    // about now and in local time.
    const auto created = std::get<DateTime>(profile.created);
    EXPECT_EQ(created.utc_offset, DateTime::local().utc_offset);
    EXPECT_LT(std::chrono::abs(utc_now() - created.instant().value()), 10min);

    auto record = create_profile_data_from_object(profile);
    EXPECT_TRUE(is_profile_valid(record));
    // The creation time differs from run to run, so it has to go before the text is compared. Of
    // the other unusable values, the type becomes "custom", the texts become empty and lastUsed is
    // left out.
    record.erase("created");
    EXPECT_EQ(record.dump(),
              R"({"name":"A","gameDir":"","lastVersionId":"1.21","type":"custom","javaArgs":"","icon":""})");
}

} // namespace
} // namespace brackwood::profile_document
