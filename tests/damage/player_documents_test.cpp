/*
 * Writes damaged variants of the player's profiles, accounts and settings over the real files and
 * has the application's managers read them again. For profiles and accounts, `damage` runs the
 * test's reader on one variant and then lets the open window handle its events, so managers and
 * pages both meet it. Settings are damaged as text and as a parsed document, and may be refused.
 */
#include "core_lib/common/data_url.hpp"
#include "core_lib/common/toml.hpp"
#include "damage/mutations.hpp"
#include "manager/accounts/account_manager.hpp"
#include "support/dialog_driver.hpp"
#include "support/expect.hpp"
#include "support/playable_game.hpp"

namespace brackwood {
namespace {

/// The player's own files are read on the GUI thread and go straight into the pages, so nothing may be thrown at all.
class DamagedPlayerFile : public testing::Test, protected PlayableGame {
protected:
    // Finds what EXPECT_NO_THROW cannot see: an error that was caught and logged while events ran.
    ~DamagedPlayerFile() override { EXPECT_THAT(log.text(), Not(HasSubstr("Unhandled error"))); }

    void damage(const fs::path& file, const std::function<void()>& read)
    {
        app.open_window();
        // The file is read once, before the first write, so damage does not add up from one
        // variant to the next.
        for_each_damage(read_json_file(file), [&](const Json& damaged) {
            write_file(file, dump_json(damaged));
            EXPECT_NO_THROW(read());
            QCoreApplication::processEvents();
            // Without a running event loop, processEvents() leaves deleteLater() undone, and old
            // widgets would pile up over the variants.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
    }

    DialogDriver dialogs;
    LogRecorder log;
};

TEST_F(DamagedPlayerFile, ProfilesAreShownOrReported)
{
    auto& profiles = app.profile_manager();
    // Only values that are present can be damaged, so the optional fields are filled in.
    const auto id = add_profile({.game_dir = app.work_dir() / "own",
                                 .java_args = "-Xmx1G",
                                 .icon = bytes_to_data_url(head_picture(Qt::red)),
                                 .resolution = WindowSize{854, 480}})
                        .profile_id;
    profiles.set_current_profile(id);
    profiles.update_last_used_time(id);

    damage(profiles.path(), [&] {
        if (!profiles.reload())
            return;
        for (const auto& profile : profiles.list_profiles()) {
            profiles.get_launch_profile(profile.id);
            profiles.update_profile(profile.id, {.name = "Renamed"});
        }
    });
}

TEST_F(DamagedPlayerFile, AccountsAreShownOrReported)
{
    auto& accounts = app.account_manager();
    damage(accounts.path(), [&] {
        if (!accounts.reload().first)
            return;
        for (const auto& account : accounts.list_accounts()) {
            accounts.get_launch_account(account.id);
            accounts.set_current_account(account.id);
        }
    });
}

TEST_F(DamagedPlayerFile, SettingsThatLoadAlsoSurviveASave)
{
    auto& settings = app.settings_manager();
    const auto read = [&](const std::string& text) {
        write_file(*settings.path(), text);
        may_refuse([&] {
            settings.load();
            // Reached only once the load above was accepted. From here on an exception is a
            // failure and no longer a refusal.
            EXPECT_NO_THROW((settings.save(), settings.load(), app.game_dir(), settings.get<AccountSettings>()));
        });
    };
    const auto text = read_file(settings.save());
    for_each_corruption(text, read);
    for_each_damage(parse_toml(text), [&](const Json& damaged) { may_refuse([&] { settings.validate(damaged); }); });
}

} // namespace
} // namespace brackwood
