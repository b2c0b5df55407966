#include "core_lib/common/disk_room.hpp"
#include "support/expect.hpp"
#include "support/full_disk.hpp"
#include "support/playable_game.hpp"

namespace brackwood {
namespace {

/// The work directory on a file system that tells no size, as ramfs and many FUSE mounts do. It is mounted before the
/// application starts any thread, so that all of them see it.
class LaunchOnADiskThatTellsNoSize : public ::testing::Test {
protected:
    TempDir folder;
    SizelessFileSystem disk{folder.path()};
    PlayableGame game{{.work_dir = folder / "work"}};
};

TEST_F(LaunchOnADiskThatTellsNoSize, DownloadsUnpacksAndStartsTheGame)
{
    // A version of the middle era has natives jars to unpack, beside the client, the libraries and the assets.
    const auto version = game.publish({.id = "1.16.5", .era = Era::Middle});
    const auto profile = game.add_profile({.version_id = "1.16.5"});
    ASSERT_FALSE(disk_room(game.app.game_dir()));

    const auto report = game.play(profile);

    EXPECT_EQ(report.option("--version"), "1.16.5");
    const auto root = game.app.game_dir();
    for (const auto& files : {version.libraries, version.natives, version.assets}) {
        for (const auto& file : files)
            EXPECT_EQ(read_file(root / file.path), file.content);
    }
    EXPECT_EQ(files_under(root / "versions/1.16.5/natives"), version.native_files);
}

} // namespace
} // namespace brackwood
