/*
 * Loads real profile files into the launcher and compares what it lists, reports and writes back
 * with expectations worked out from the raw JSON. start_on() puts a copy of one file in the work
 * folder, starts the launcher on it and clears its messages; a test then acts and reads the copy
 * again. could_launch() parts the profiles that must be listed from those the player must be
 * warned of. The files of the corpus are only read.
 */
#include "pages/manage_profiles/fixture.hpp"
#include "support/sandbox.hpp"

#include <QLineEdit>
#include <QPushButton>

// Profile files from players' game folders, written by several launchers. What a player could launch from each is
// worked out here a second time, in the plainest way.

namespace brackwood {
namespace {

// Where "lastVersionId" is present it decides alone: a record with an empty one can't be launched
// even if its type is "latest-release". Without it, only the two types that stand for a newest
// version will do. An empty name is no hindrance, but a missing one is.
bool could_launch(const Json& record)
{
    if (!record.is_object() || !record.contains("name") || !record["name"].is_string())
        return false;
    if (record.contains("lastVersionId"))
        return record["lastVersionId"].is_string() && !record["lastVersionId"].get<std::string>().empty();
    const auto type = record.value("type", "");
    return type == "latest-release" || type == "latest-snapshot";
}

struct Expected {
    std::set<std::string> launchable;
    std::vector<std::string> unreadable; ///< As the player is told of them.
};

Expected expected_of(const Json& document)
{
    Expected expected;
    for (const auto& [id, record] : document["profiles"].items()) {
        if (could_launch(record))
            expected.launchable.insert(id);
        else if (const auto name = text_at(record, "name"); name && !name->empty())
            expected.unreadable.push_back(*name);
        else
            expected.unreadable.push_back(id);
    }
    return expected;
}

class ProfileCorpus : public ManagePage {
protected:
    void SetUp() override
    {
        if (!corpus_dir())
            GTEST_SKIP() << "BRACKWOOD_CORPUS names no folder.";
        for (const auto& entry : fs::directory_iterator(*corpus_dir() / "profiles"))
            files_.push_back(entry.path());
        // directory_iterator promises no order; sorted, each run takes the files in the same one.
        std::ranges::sort(files_);
        ASSERT_THAT(files_, Not(IsEmpty()));
    }

    /// Starts the launcher on a copy of the file, as a player would, and answers what the file holds.
    std::string start_on(const fs::path& file)
    {
        auto text = read_file(file);
        // Has to be in place before start(), so that the launcher comes up with this file.
        write_file(folder / "work" / DEFAULT_PROFILE_RELATIVE_PATH, text);
        start();
        // Messages from the start itself go, so that a test sees just those of its own actions.
        app->ui().clear();
        return text;
    }

    fs::path stored_file() const { return folder / "work" / DEFAULT_PROFILE_RELATIVE_PATH; }

    std::vector<fs::path> files_;
};

TEST_F(ProfileCorpus, EveryProfileThatCanBeLaunchedIsListedAndThePlayerIsToldOfTheOthers)
{
    for (const auto& file : files_) {
        SCOPED_TRACE(file.filename().string());
        const auto text = start_on(file);
        const Json document = parse_json(text);
        // Loaded again after start_on() has cleared the messages, so what is told below comes from
        // this call.
        const bool loaded = profiles().load().success;
        EXPECT_EQ(read_file(stored_file()), text) << "Loading writes nothing.";
        if (!member(document, "profiles").is_object()) {
            EXPECT_FALSE(loaded);
            EXPECT_THAT(app->ui().errors(),
                        ElementsAre("Invalid profile file. Try restarting the profile in settings page."));
            continue;
        }

        ASSERT_TRUE(loaded);
        const auto expected = expected_of(document);
        std::set<std::string> listed;
        for (const auto& profile : profiles().list_profiles())
            listed.insert(profile.id);
        EXPECT_EQ(listed, expected.launchable);
        EXPECT_THAT(app->ui().errors(), IsEmpty());
        if (expected.unreadable.empty()) {
            EXPECT_THAT(app->ui().warnings(), IsEmpty());
            continue;
        }
        // One warning covers the unreadable profiles together, with each name at the start of a
        // line.
        ASSERT_THAT(app->ui().warnings(), testing::SizeIs(1));
        for (const auto& name : expected.unreadable)
            EXPECT_THAT(app->ui().warnings().front(), HasSubstr("\n" + name));
    }
}

TEST_F(ProfileCorpus, ARenameChangesOnlyThatNameAndALaunchOnlyItsLastUse)
{
    int renamed = 0;
    for (const auto& file : files_) {
        SCOPED_TRACE(file.filename().string());
        // The whole document is kept and changed by hand in step with the launcher, so any other
        // member lost or altered on the way shows up as well.
        auto expected = parse_json(start_on(file));
        if (!profiles().load() || !page->selected_profile_id)
            continue;
        const auto id = *page->selected_profile_id;
        ++renamed;

        editor().name_edit->setText("Renamed 改名");
        editor().save_button->click();
        EXPECT_THAT(app->ui().infos(), ElementsAre("Profile settings saved."));
        expected["profiles"][id]["name"] = "Renamed 改名";
        // Saving is expected to add an empty settings object where the file had none.
        if (!expected.contains("settings"))
            expected["settings"] = Json::object();
        EXPECT_EQ(read_json_file(stored_file()), expected);

        ASSERT_TRUE(profiles().update_last_used_time(id, *DateTime::parse("2026-12-29T03:00:00Z")));
        // Builds on the renamed document, so recording the launch must not undo the rename.
        expected["profiles"][id]["lastUsed"] = "2026-12-29T03:00:00Z";
        EXPECT_EQ(read_json_file(stored_file()), expected);
    }
    EXPECT_GT(renamed, 0) << "No file had a profile to select, so nothing was checked.";
}

} // namespace
} // namespace brackwood
