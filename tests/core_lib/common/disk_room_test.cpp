#include "core_lib/common/disk_room.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/platform/platform.hpp"

#include "support/expect.hpp"
#include "support/full_disk.hpp"
#include "support/sandbox.hpp"

namespace brackwood {
namespace {

constexpr std::uint64_t MIB = std::uint64_t{1} << 20U;

TEST(DiskRoom, EachGrantHoldsWhatItHasNotWrittenAgainstTheNext)
{
    const TempDir folder;
    const TempDir elsewhere;
    const SmallFileSystem disk(folder.path(), 64 * MIB);
    const auto refusal = [&](std::uint64_t bytes) {
        return error_of<NoRoomError>([&] { DiskGrant(folder / "b", "b").take(bytes); });
    };

    // 57.6 MiB above the reserve, of which the first grant holds 40.
    std::optional<DiskGrant> first(std::in_place, folder / "a", "a");
    first->take(40 * MIB);
    EXPECT_EQ(refusal(20 * MIB), "b needs 20 MiB, but only 64 MiB is free on its disk, which must keep 6.4 MiB free, "
                                 "and 40 MiB of it is held for the writes under way");
    EXPECT_THAT(error_of<NoRoomError>([&] { ensure_room(folder / "c", 20 * MIB, "c"); }),
                HasSubstr("40 MiB of it is held"));
    EXPECT_NO_THROW(ensure_room(elsewhere / "c", 20 * MIB, "c")) << "Another disk keeps an account of its own.";

    // What has been written leaves the grant, as the disk shows it from then on.
    write_file(folder / "a", std::string(30 * MIB, 'x'));
    first->wrote(30 * MIB);
    EXPECT_EQ(first->held(), 10 * MIB);
    DiskGrant second(folder / "b", "b");
    second.take(15 * MIB);
    EXPECT_THAT(refusal(4 * MIB), HasSubstr("25 MiB of it is held"));

    // The rest is given back as the grant ends.
    first.reset();
    EXPECT_NO_THROW(ensure_room(folder / "c", 11 * MIB, "c"));
}

TEST(DiskRoom, AGrantHeldInItsFileIsGoneFromTheDiskForEveryoneWhoAsksIt)
{
    const TempDir folder;
    const SmallFileSystem disk(folder.path(), 64 * MIB);
    const auto available = [&] { return disk_room(folder.path()).value().available; };

    // What the disk answers is what another launcher, another user or the game would be told.
    DiskGrant grant(folder / "a", "a");
    grant.take(40 * MIB);
    EXPECT_EQ(available(), 64 * MIB) << "Granted, and held in this process alone until its file is open.";
    std::optional<OutputFile> output(std::in_place, folder / "a");
    grant.hold_in(*output, 40 * MIB);
    EXPECT_EQ(available(), 24 * MIB);
    EXPECT_EQ(fs::file_size(folder / "a"), 0) << "The file shows what has been written, and no more.";
    EXPECT_EQ(error_of<NoRoomError>([&] { ensure_room(folder / "b", 20 * MIB, "b"); }),
              "b needs 20 MiB, but only 24 MiB is free on its disk, which must keep 6.4 MiB free")
        << "Counted once, by the disk.";

    // Writes fill what was reserved, and the close gives back the rest.
    output->write(std::string(30 * MIB, 'x'));
    grant.wrote(30 * MIB);
    EXPECT_EQ(available(), 24 * MIB);
    output->close();
    EXPECT_EQ(available(), 34 * MIB);
    EXPECT_EQ(fs::file_size(folder / "a"), 30 * MIB);

    // Another writer takes the room between the grant and its file: the file gives back what it reserved, and the
    // grant is refused, naming the room.
    DiskGrant late(folder / "c", "c");
    late.take(20 * MIB);
    write_file(folder / "other", std::string(10 * MIB, 'y'));
    OutputFile late_output(folder / "c");
    EXPECT_EQ(error_of<NoRoomError>([&] { late.hold_in(late_output, 20 * MIB); }),
              "c needs 20 MiB, but only 24 MiB is free on its disk, which must keep 6.4 MiB free");
    EXPECT_EQ(available(), 24 * MIB);
    EXPECT_EQ(late.held(), 20 * MIB) << "Held as before, in this process's account.";
}

TEST(DiskRoom, AProgramThatKeepsTheDisksTurnDelaysOneReservationAndNoMore)
{
    const TempDir folder;
    const SmallFileSystem disk(folder.path(), 64 * MIB);
    const auto squatter =
        NamedLock::try_lock(fmt::format("brackwood-disk-room-{:x}", file_identity(folder.path()).value().volume));
    ASSERT_TRUE(squatter);
    const auto reserve = [&](const char* name) {
        DiskGrant grant(folder / name, name);
        grant.take(MIB);
        OutputFile output(folder / name);
        const auto began = std::chrono::steady_clock::now();
        grant.hold_in(output, MIB);
        EXPECT_EQ(disk_room(folder.path()).value().available, 63 * MIB) << "Reserved all the same.";
        return std::chrono::steady_clock::now() - began;
    };
    EXPECT_LT(reserve("a"), 2s);
    EXPECT_LT(reserve("b"), 50ms);
}

TEST(DiskRoom, AFileSystemThatTellsNoSizeHasRoomUnknownNotNone)
{
    const TempDir folder;
    const SizelessFileSystem disk(folder.path());
    EXPECT_FALSE(disk_room(folder / "new/file"));
    DiskGrant grant(folder / "a", "a");
    grant.take(std::uint64_t{1} << 50U);
    EXPECT_NO_THROW(ensure_room(folder / "b", std::uint64_t{1} << 50U, "b"));

    // A full disk is still one.
    const TempDir full;
    const FullFileSystem no_room(full.path());
    EXPECT_THAT(error_of<NoRoomError>([&] { ensure_room(full / "b", 512, "b"); }), HasSubstr("b needs 512 bytes"));
}

} // namespace
} // namespace brackwood
