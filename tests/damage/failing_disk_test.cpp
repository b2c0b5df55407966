/*
 * Makes the disk refuse writes and checks that every failed save is reported, with its reason
 * where the fault gives one, and leaves the old files as they were. A fault lasts as long as its
 * object: the constructor breaks the disk and the destructor mends it, so a test holds it in an
 * inner scope. The typed suite runs one test body under both faults. The last two tests fetch a
 * version manifest that can't be stored.
 */
#include "core_lib/game/version_list.hpp"
#include "manager/accounts/account_manager.hpp"
#include "support/expect.hpp"
#include "support/full_disk.hpp"
#include "support/playable_game.hpp"

#include <sys/fsuid.h>
#include <sys/resource.h>

#include <csignal>

namespace brackwood {
namespace {

/// No file can grow beyond a few bytes.
class FullDisk {
public:
    static constexpr const char* REASON = "File too large";

    explicit FullDisk(const fs::path&)
    {
        // By default this signal ends the process; ignored, it lets the oversized write fail with
        // EFBIG, which the saving code can report.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before_);
        // Only the soft limit drops to 8 bytes. With the hard limit kept, the destructor can raise
        // the soft one again without privileges.
        const rlimit full{8, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &full);
    }

    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &before_); }

private:
    rlimit before_{};
};

/// Nothing can be created in a folder or those under it.
class ReadOnlyFolder {
public:
    static constexpr const char* REASON = "Permission denied";

    explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder))
    {
        // The modes must change before the user does, since NOBODY may not change files it does
        // not own.
        set_modes(fs::perms(0555));
        setfsuid(NOBODY); // Root would write all the same. For anyone else this does nothing.
    }

    ~ReadOnlyFolder()
    {
        // The identity comes back first, as changing the modes needs the owner or root.
        setfsuid(geteuid());
        set_modes(fs::perms(0755));
    }

private:
    static constexpr uid_t NOBODY = 65534;

    void set_modes(fs::perms modes) const
    {
        // 0555 keeps the read and execute bits, so the folders can still be listed and entered
        // while the walk goes on.
        fs::permissions(folder_, modes);
        for (const auto& entry : fs::recursive_directory_iterator(folder_))
            fs::permissions(entry, modes);
    }

    fs::path folder_;
};

template <class Fault>
class FailingDisk : public testing::Test, protected PlayableGame {
protected:
    // Maps each relative name to its bytes, so comparing two results also shows a file left over
    // from a failed save.
    std::map<std::string, std::string> contents() const
    {
        std::map<std::string, std::string> files;
        for (const auto& name : files_under(app.work_dir()))
            files[name] = read_file(app.work_dir() / name);
        return files;
    }
};

using Faults = testing::Types<FullDisk, ReadOnlyFolder>;
TYPED_TEST_SUITE(FailingDisk, Faults);

TYPED_TEST(FailingDisk, FailsEverySaveClearlyAndLeavesTheOldFiles)
{
    auto& app = this->app;
    const auto profile = this->add_profile();
    app.settings_manager().save();
    const auto before = this->contents();

    std::string settings_error;
    bool renamed = true;
    bool removed = true;
    {
        const TypeParam fault(app.work_dir());
        renamed = app.profile_manager().update_profile(profile.profile_id, {.name = "Lost"});
        // The save is reached only if the removal succeeded, and either one failing makes this
        // false.
        removed = app.account_manager().remove_account(this->player.id) && app.account_manager().save();
        settings_error = error_of<std::system_error>([&] { app.settings_manager().save(); });
    }

    EXPECT_FALSE(renamed || removed);
    // Profiles and accounts report through the UI, one error each; the settings throw instead, so
    // they add none here.
    EXPECT_THAT(app.ui().errors(), ElementsAre(HasSubstr("save"), HasSubstr("save")));
    // Not the record of the claim that comes first, nor the staged sibling: the player knows neither.
    EXPECT_THAT(settings_error, HasSubstr(fmt::format("{}: {}", *app.settings_manager().path(), TypeParam::REASON)));
    EXPECT_EQ(this->contents(), before);
    // The failed rename must be undone in memory too, not just kept off the disk.
    EXPECT_EQ(app.profile_manager().get_launch_profile(profile.profile_id), profile);
}

class NoRoomLeft : public testing::Test, protected PlayableGame {};

TEST_F(NoRoomLeft, TellsWhyTheListOfVersionsCouldNotBeSaved)
{
    auto& manifests = game().manifest();
    const auto folder = manifests.version_manifest_path().parent_path();
    fs::create_directories(folder);
    {
        const FullFileSystem full(folder);
        EXPECT_FALSE(manifests.get_cached_version_manifest());
        // Checked while the file system is still full: the failed save may leave no partial file
        // beside the filler.
        EXPECT_THAT(files_under(folder), ElementsAre(".filler"));
    }
    EXPECT_THAT(app.ui().errors(),
                ElementsAre(fmt::format("Unable to save the version manifest: {}", FullFileSystem::REASON)));
    // Fetching it again would not have made room.
    EXPECT_EQ(stand_in.count(MOJANG_VERSION_MANIFEST_V2), 1);
}

TEST_F(NoRoomLeft, TellsWhyTheFolderOfTheListOfVersionsCouldNotBeMade)
{
    auto& manifests = game().manifest();
    const auto folder = manifests.version_manifest_path().parent_path();
    fs::remove_all(folder);
    // A plain file now stands where the folder belongs, so creating the folder fails with
    // not_a_directory.
    write_file(folder, "the player's");

    EXPECT_FALSE(manifests.get_cached_version_manifest());
    EXPECT_THAT(app.ui().errors(),
                ElementsAre(fmt::format("Unable to save the version manifest: {}",
                                        std::make_error_code(std::errc::not_a_directory).message())));
    EXPECT_EQ(stand_in.count(MOJANG_VERSION_MANIFEST_V2), 1);
    EXPECT_EQ(read_file(folder), "the player's");
}

} // namespace
} // namespace brackwood
