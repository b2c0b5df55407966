/*
 * Replaces the launcher's documents with symbolic links and checks that saves go through the
 * links, and that a link leading nowhere makes the save fail and is left alone. The constructor
 * puts all four documents on disk; documents() then pairs each path with a way to save it and a
 * way to recognise the result, and link_away() moves one out and links it back. Both tests loop
 * over that list, so its order sets the order of the expected errors.
 */
#include "manager/accounts/account_manager.hpp"
#include "manager/game/java_manager.hpp"
#include "support/expect.hpp"
#include "support/playable_game.hpp"

namespace brackwood {
namespace {

using ::testing::StartsWith;

/// A player who keeps the launcher's documents elsewhere, with links to them in the work directory.
class LinkedDocuments : public testing::Test, protected PlayableGame {
protected:
    struct Document {
        fs::path path;
        /// Changes the document through its manager and saves it; false when the save failed.
        std::function<bool()> save;
        // Tells from the content of the file whether the change made by save has reached it.
        std::function<bool(const std::string& content)> is_saved;
    };

    LinkedDocuments()
    {
        // Every document has to exist before link_away() can rename it.
        profile_id = add_profile().profile_id;
        app.settings_manager().save();
        java().save_runtimes();
    }

    JavaManager& java() { return game().java(); }

    std::vector<Document> documents()
    {
        // The lambdas use members but no locals, so they capture just this and stay valid after
        // the return. Removing the account works once per fixture, so its save is called once in a
        // test.
        return {{app.root_settings_dir(),
                 [&] {
                     app.configure<GeneralSettings>([](auto& general) { general.language = "zh-TW"; });
                     return succeeds([&] { app.settings_manager().save(); });
                 },
                 [](const std::string& content) { return contains_text(content, "zh-TW"); }},
                {app.account_manager().path(),
                 [&] { return app.account_manager().remove_account(player.id) && app.account_manager().save(); },
                 [&](const std::string& content) { return !contains_text(content, player.id); }},
                {app.profile_manager().path(),
                 [&] { return app.profile_manager().update_profile(profile_id, {.name = "Renamed"}); },
                 [](const std::string& content) { return contains_text(content, "Renamed"); }},
                {java().jvm_settings_path(), [&] { return succeeds([&] { java().save_runtimes(); }); },
                 // What it held before the link was made, and will hold again.
                 [](const std::string& content) { return content == "[]"; }}};
    }

    /// Moves the document away, and leaves a link to it in its place.
    fs::path link_away(const fs::path& document) const
    {
        // The file name is kept, so the documents need distinct names to share the one folder. The
        // rename needs both places to be on the same file system.
        const auto target = elsewhere / document.filename();
        fs::rename(document, target);
        fs::create_symlink(target, document);
        return target;
    }

    static bool succeeds(const std::function<void()>& step)
    {
        // Turns the exception of managers that throw into the false that the others return.
        // Anything but a system error passes through and fails the test.
        try {
            step();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    TempDir elsewhere;
    std::string profile_id;
};

TEST_F(LinkedDocuments, StayLinksAndTheirSavesReplaceWhatTheyLeadTo)
{
    std::vector<std::string> targets;
    for (const auto& [path, save, is_saved] : documents()) {
        const auto target = link_away(path);
        // The extra newline leaves the JSON valid but changes its bytes. The Java document goes
        // from "[]" to "[]\n", and only a real save brings back the exact "[]" that is_saved asks
        // for.
        write_file(target, read_file(target) + "\n");
        targets.push_back(target.filename().string());

        EXPECT_TRUE(save()) << path;
        EXPECT_TRUE(fs::is_symlink(path)) << path;
        EXPECT_EQ(fs::read_symlink(path), target);
        EXPECT_TRUE(is_saved(read_file(target))) << read_file(target);
    }
    std::ranges::sort(targets);
    // Nothing besides the targets may remain, such as a staging file from a save.
    EXPECT_EQ(files_under(elsewhere.path()), targets);
}

TEST_F(LinkedDocuments, ThatLeadNowhereFailToSaveAndStayAsTheyAre)
{
    for (const auto& [path, save, is_saved] : documents()) {
        const auto target = link_away(path);
        fs::remove(target);

        EXPECT_FALSE(save()) << path;
        EXPECT_EQ(fs::read_symlink(path), target);
        EXPECT_FALSE(path_exists(target));
    }
    // Only two errors for four failed saves: the settings and the Java document throw, and
    // succeeds() swallows that.
    EXPECT_THAT(app.ui().errors(),
                ElementsAre(StartsWith("Unable to save account file"), StartsWith("Unable to save profile file")));

    app.ui().clear();
    // Loading must not create a fresh document at the far end of the broken link either. Profiles
    // are reloaded before accounts, which gives the order of the errors below.
    EXPECT_FALSE(app.profile_manager().reload());
    EXPECT_FALSE(app.account_manager().reload().first);
    // read_symlink throws if the path is no longer a link, so this also proves that the links
    // survived.
    for (const auto& document : documents())
        EXPECT_FALSE(path_exists(fs::read_symlink(document.path)));
    EXPECT_THAT(app.ui().errors(),
                ElementsAre(StartsWith("Unable to create profile file"), StartsWith("Unable to create account file")));
}

} // namespace
} // namespace brackwood
