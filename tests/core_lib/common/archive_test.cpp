/*
 * Builds archives, many of them altered byte by byte, and checks what unpacking writes, what it
 * refuses and what a refusal leaves behind. The archives lie in one temporary folder and are
 * unpacked into another, so that a listing of the second shows just what was written. Three limits
 * are tried: names must stay inside the destination, the unpacked data must leave the disk its
 * reserve, and listing the directory may take only so much memory. The byte offsets used here are
 * those of the zip format, and have to match its records exactly.
 */
#include "core_lib/common/archive.hpp"

#include "core_lib/common/disk_room.hpp"
#include "core_lib/common/files.hpp"
#include "support/expect.hpp"
#include "support/full_disk.hpp"
#include "support/sandbox.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <latch>
#include <thread>

namespace brackwood {
namespace {

// Puts the lowest byte first, as zip records do: 0xCAFE in two bytes becomes FE CA. Higher bytes
// that do not fit the width are dropped.
std::string little_endian(std::uint64_t value, std::size_t width)
{
    std::string bytes;
    for (; width > 0; --width, value >>= 8U)
        bytes += static_cast<char>(value & 0xFFU);
    return bytes;
}

/// Empty members whose directory gives each `fields` extra fields of `data` bytes, with a zip64 record that counts the
/// members as they are, so that nothing but the fields adds to what listing them takes.
std::string with_extra_fields(int members, std::size_t fields, std::size_t data)
{
    // A field takes four bytes and its data. The directory gives the length of all of them in 16
    // bits, so 16,383 empty fields, 65,532 bytes, are as many as fit.
    std::string extra;
    for (std::size_t i = 0; i < fields; ++i)
        extra += little_endian(0xCAFE, 2) + little_endian(data, 2) + std::string(data, '\0');
    // The 20 zero bytes stand for the flags, method, time, checksum and both sizes, which suits an
    // empty stored member.
    const auto local = [](const std::string& name) {
        return "PK\3\4" + little_endian(20, 2) + std::string(20, '\0') + little_endian(name.size(), 2) +
               little_endian(0, 2) + name;
    };
    const auto central = [&](const std::string& name, std::size_t offset) {
        return "PK\1\2" + little_endian(20, 2) + little_endian(20, 2) + std::string(20, '\0') +
               little_endian(name.size(), 2) + little_endian(extra.size(), 2) + std::string(10, '\0') +
               little_endian(offset, 4) + name + extra;
    };
    std::string bytes;
    std::string directory;
    for (int i = 0; i < members; ++i) {
        const auto name = fmt::format("m{:03}", i);
        // The entry has to be made before the local header is appended, while the size of `bytes`
        // is still the offset at which that header will start.
        directory += central(name, bytes.size());
        bytes += local(name);
    }
    const auto directory_offset = bytes.size();
    bytes += directory;
    const auto record = bytes.size();
    // 44 is the length of the record without its signature and this length field, 56 less 12.
    bytes += "PK\6\6" + little_endian(44, 8) + little_endian(45, 2) + little_endian(45, 2) + std::string(8, '\0') +
             little_endian(members, 8) + little_endian(members, 8) + little_endian(directory.size(), 8) +
             little_endian(directory_offset, 8);
    bytes += "PK\6\7" + std::string(4, '\0') + little_endian(record, 8) + little_endian(1, 4);
    // The twelve FF bytes fill the counts, size and offset of the end record with their largest
    // values, which sends a reader to the zip64 record for the real ones.
    return bytes + "PK\5\6" + std::string(4, '\0') + std::string(12, '\xFF') + little_endian(0, 2);
}

class Archive : public testing::Test {
protected:
    // Each call overwrites the same file, so an archive has to be used before the next one is
    // made.
    fs::path archive_of(std::string_view bytes) const { return write_file(archives / "a.zip", bytes); }

    TempDir archives;
    TempDir root;
    // Built from `root`, which must be declared before it. Neither x nor y exists at first, so
    // unpacking has to create them.
    fs::path destination = root / "x/y";
};

TEST_F(Archive, WritesNothingOutsideTheDestination)
{
    // Steps upwards, a leading slash and a single dot are dropped from the names, so `../../a`
    // lands in the destination as `a`.
    const auto zip = archive_of(
        make_zip({{"../../a", "1"}, {"/b", "2"}, {"c/./d", "3"}, {"empty/", ""}, {"META-INF/m", ""}, {"e/d", "4"}}));
    unzip(zip, destination, {.exclude = {"META-INF/"}});
    EXPECT_THAT(files_under(root.path()), ElementsAre("x/y/a", "x/y/b", "x/y/c/d", "x/y/e/d"));
    EXPECT_TRUE(is_folder(destination / "empty"));

    const TempDir flat;
    // Flattening keeps the last part of each name. `c/./d` and `e/d` then meet in one file, and
    // the later member wins with `4`.
    unzip(zip, flat.path(), {.flatten = true});
    EXPECT_THAT(files_under(flat.path()), ElementsAre("a", "b", "d", "m"));
    EXPECT_EQ(read_file(flat / "d"), "4");
    // With flattening the destination must exist already, whereas above it was created.
    EXPECT_THROW(unzip(zip, flat / "missing", {.flatten = true}), std::system_error);
}

TEST_F(Archive, WritesALinkMemberAsAPlainFile)
{
    // A link would let a later member, or the game, write through it to wherever it points.
    const auto zip = archive_of(make_zip({{"lib", "../../outside"}, {"natives.so", "elf"}}));
    zip_t* archive = zip_open(zip.c_str(), 0, nullptr);
    ASSERT_NE(archive, nullptr);
    // The upper 16 bits hold the Unix mode, and the link type there makes member 0, `lib`, a
    // symbolic link whose content is its target.
    zip_file_set_external_attributes(archive, 0, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777U) << 16U);
    ASSERT_EQ(zip_close(archive), 0);

    unzip(zip, destination);

    // `symlink_status` looks at the entry itself; a plain status would follow a link and could
    // report the file behind it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(destination / "lib")));
    EXPECT_EQ(read_file(destination / "lib"), "../../outside");
    EXPECT_THAT(files_under(root.path()), ElementsAre("x/y/lib", "x/y/natives.so"));
}

TEST_F(Archive, CleansNamesForWindows)
{
    // `..` is dropped without taking back the part before it, hence `a/b.dll` and not `b.dll`.
    // Drive, host and share go too, dots and blanks at the end of a part are cut, and forbidden
    // characters become underscores.
    const std::tuple<const char*, bool, const char*> cases[] = {
        {R"(C:\a\..\b.dll)", false, "a/b.dll"},
        {R"(\\host\share\a)", false, "a"},
        {"a. /b?:. ", false, "a/b__"},
        {R"(x\D:evil)", true, "D_evil"},
        {"...", false, ""},
    };
    for (const auto& [name, flatten, expected] : cases)
        EXPECT_EQ(member_destination(name, {.flatten = flatten}, true), fs::path(expected)) << name;
    // The last part is `..`, which leaves no name for a file.
    EXPECT_EQ(member_destination("a/..", {.flatten = true}, false), std::nullopt);
}

TEST_F(Archive, LeavesNoPartOfADamagedMember)
{
    auto bytes = make_zip({{"a", "kept"}, {"b", "content"}});
    // Changes the data but not the checksum, so the fault shows only once the member has been
    // read. The search relies on `make_zip` storing this short text uncompressed.
    bytes[bytes.find("content")] = 'C';
    write_file(destination / "b", "old");

    EXPECT_THROW(unzip(archive_of(bytes), destination), ArchiveError);

    // The member before the damaged one stays, and no half-written file lies beside the old `b`.
    EXPECT_THAT(files_under(destination), ElementsAre("a", "b"));
    EXPECT_EQ(read_file(destination / "b"), "old");
}

TEST_F(Archive, RewritesOnlyFilesThatDiffer)
{
    const auto long_ago = fs::file_time_type::clock::now() - 100h;
    fs::last_write_time(write_file(destination / "same", "1"), long_ago);
    write_file(destination / "other", "x");

    unzip(archive_of(make_zip({{"same", "1"}, {"other", "2"}})), destination);

    // The hour allows for file systems that round times; a rewritten file would be about 100 hours
    // newer.
    EXPECT_LT(fs::last_write_time(destination / "same"), long_ago + 1h);
    EXPECT_EQ(read_file(destination / "other"), "2");
}

TEST_F(Archive, UnpacksAsMuchAsTheDiskHasRoomForAboveItsReserve)
{
    // A fresh world's region files are mostly zeros, and deflate a thousandfold.
    const auto region = "chunk" + std::string(std::size_t{2} << 20U, '\0');
    // High compression alone must not get an archive refused.
    unzip(archive_of(make_zip({{"world/region/r.0.0.mca", region}})), destination);
    EXPECT_EQ(read_file(destination / "world/region/r.0.0.mca"), region);
    // Clears the destination, so that the checks for an empty folder below see only what the
    // refused archives wrote.
    fs::remove_all(root / "x");

    // Members whose directory declares more, in all, than the disk can take above its reserve, though less than it
    // has free.
    const auto room = disk_room(destination);
    ASSERT_TRUE(room);
    // Nine tenths of the reserve more than may be used: over the limit, yet still within the free
    // space.
    const auto wanted = room->above_reserve() + disk_reserve(room->capacity) * 9 / 10;
    // Keeps each declared size below the 32-bit value that would announce zip64. If 10 GiB are
    // wanted, the division gives 2 and the count 3, with about 3.3 GiB declared for each.
    const auto count = wanted / 0xFFFF'0000 + 1;
    std::vector<std::pair<std::string, std::string>> members;
    for (std::uint64_t i = 0; i < count; ++i)
        members.emplace_back(fmt::format("{}.mca", i), "x");
    auto declared = make_zip(members);
    // The unpacked size stands 24 bytes into a directory entry.
    for (auto at = declared.find("PK\1\2"); at != std::string::npos; at = declared.find("PK\1\2", at + 1))
        declared.replace(at + 24, 4, little_endian(wanted / count, 4));
    EXPECT_THAT(error_of<NoRoomError>([&] { unzip(archive_of(declared), destination); }),
                AllOf(HasSubstr("a.zip needs"), HasSubstr("which must keep")));
    EXPECT_THAT(files_under(root.path()), IsEmpty());

    // A member whose directory entry understates its size is cut off where the entry says it ends.
    auto bytes = make_zip({{"a", std::string(100'000, 'x')}});
    // Starts at the local header and goes on to the directory entry. The unpacked size lies 22
    // bytes into the first and 24 into the second, and both now say 16 instead of 100,000.
    for (auto at = bytes.find("PK\3\4"); at != std::string::npos; at = bytes.find("PK\1\2", at + 1))
        bytes.replace(at + (bytes.compare(at, 4, "PK\3\4") == 0 ? 22 : 24), 4, std::string("\x10\0\0\0", 4));
    EXPECT_THAT(error_of<ArchiveError>([&] { unzip(archive_of(bytes), destination); }), HasSubstr("Longer than"));
    EXPECT_THAT(files_under(root.path()), IsEmpty());
}

TEST_F(Archive, UnpacksSideBySideOnlyWhatTheDiskHoldsForBoth)
{
    // Each fits above the reserve alone, but not both.
    const std::uint64_t mib = std::uint64_t{1} << 20U;
    // The reserve of this disk is 3.2 MiB. One region needs 16 + 3.2 = 19.2 MiB, but two need
    // 35.2, more than the 32 there are.
    const SmallFileSystem disk(root.path(), 32 * mib);
    const auto region = std::string(16 * mib, '\0');
    const auto zip = archive_of(make_zip({{"world/region/r.0.0.mca", region}}));
    const auto available = [&] { return disk_room(root.path()).value().available; };

    std::array<std::string, 2> errors;
    // Lets both threads begin together, so that each looks for room while the other has written
    // little or nothing.
    std::latch ready(2);
    std::atomic<int> running = 2;
    auto least = available();
    {
        // The threads are joined at the end of this block, before the errors are read. Each writes
        // a slot of its own, so they need no lock.
        std::vector<std::jthread> unzips;
        for (std::size_t i = 0; i < errors.size(); ++i) {
            unzips.emplace_back([&, i] {
                ready.arrive_and_wait();
                try {
                    unzip(zip, root / std::to_string(i));
                } catch (const NoRoomError& error) {
                    errors.at(i) = error.what();
                }
                --running;
            });
        }
        // Samples the free space while they run, because a dip into the reserve could be gone
        // again by the end.
        while (running > 0) {
            least = std::min(least, available());
            std::this_thread::sleep_for(1ms);
        }
    }
    // Either thread may come first, so the order of the two results is left open.
    EXPECT_THAT(errors, UnorderedElementsAre(IsEmpty(), HasSubstr("which must keep 3.2 MiB free")));
    EXPECT_GE(least, disk_reserve(32 * mib));
    const auto unpacked = files_under(root.path());
    ASSERT_THAT(unpacked, ElementsAre(testing::EndsWith("world/region/r.0.0.mca"))) << "The refused one wrote nothing.";
    EXPECT_EQ(read_file(root / unpacked.front()), region);
}

TEST_F(Archive, ListsAsManyMembersAsItsRouteLetsItsListingTake)
{
    // As many as the largest real shaded jar holds: far more than any natives jar or installer.
    constexpr std::size_t shaded = 33'472;
    const auto jar = archives / "shaded.jar";
    zip_t* archive = zip_open(jar.c_str(), ZIP_CREATE, nullptr);
    for (std::size_t i = 0; i < shaded; ++i)
        zip_file_add(archive, fmt::format("org/example/shaded/C{}.class", i).c_str(),
                     zip_source_buffer(archive, nullptr, 0, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);

    EXPECT_EQ(ZipArchive(jar).names().size(), shaded);
    EXPECT_TRUE(is_valid_zipfile(jar));
    // Without zip64, its end record may count them only modulo 65,536, so its directory's size says how many there are.
    const auto refusal = "listing its directory of up to 55787 members would take 18 MiB of memory, more than the 8.0 "
                         "MiB allowed";
    // 46 bytes is the least that a directory entry takes. This directory has 2,566,234, and
    // divided by 46 that gives at most 55,787 members, although it holds 33,472.
    EXPECT_THAT(error_of<ArchiveError>([&] { ZipArchive(jar, SMALL_ARCHIVE_LISTING_BYTES); }), HasSubstr(refusal));
    EXPECT_THAT(
        error_of<ArchiveError>([&] { unzip(jar, destination, {.listing_bytes = SMALL_ARCHIVE_LISTING_BYTES}); }),
        HasSubstr(refusal));
    EXPECT_THAT(files_under(root.path()), IsEmpty());
}

TEST_F(Archive, CountsWhatTheExtraFieldsOfItsDirectoryTakeToList)
{
    // libzip keeps a record for each field, however empty: these 1.3 MB of directory would take it 10 MiB.
    const auto empty_fields = archive_of(with_extra_fields(20, 16'383, 0));
    // 20 members with 16,383 fields each make the 327,660.
    const auto refusal = "listing its directory of up to 20 members and 327660 extra fields would take 11 MiB of "
                         "memory, more than the 8.0 MiB allowed";
    EXPECT_THAT(error_of<ArchiveError>([&] { ZipArchive(empty_fields, SMALL_ARCHIVE_LISTING_BYTES); }),
                HasSubstr(refusal));

    // Fields with data, as the times and sizes that real archives carry, are read past one by one.
    const auto real = archive_of(with_extra_fields(2'000, 3, 12));
    // Each entry carries three fields of 4 + 12 bytes, 6,000 in all, and stays within the small
    // limit.
    EXPECT_EQ(ZipArchive(real, SMALL_ARCHIVE_LISTING_BYTES).names().size(), 2'000U);
}

TEST_F(Archive, RefusesTheCountOfAnyEndRecordThatLibzipWouldRead)
{
    // One member and its directory, followed by end records that each place that directory and count its entries.
    const auto one = make_zip({{"a.so", "x"}});
    // An end record without a comment is 22 bytes long.
    const auto end = one.size() - 22;
    // The size and offset of the directory, four bytes each, reused so that each classic record
    // points to the real directory.
    const auto directory = one.substr(end + 12, 8);
    // The single directory entry is 46 bytes and its name, and ends where the end record begins.
    const auto directory_offset = end - 46 - std::string_view("a.so").size();
    // The comment can itself be an end record, which puts one record inside another.
    const auto classic = [&](std::uint64_t count, std::string_view comment = {}) {
        return "PK\5\6" + std::string(4, '\0') + little_endian(count, 2) + little_endian(count, 2) + directory +
               little_endian(comment.size(), 2) + std::string(comment);
    };
    const auto zip64 = [&](std::uint64_t count, std::uint64_t directory_size, std::string_view data = {}) {
        return "PK\6\6" + little_endian(44 + data.size(), 8) + little_endian(45, 2) + little_endian(45, 2) +
               std::string(8, '\0') + little_endian(count, 8) + little_endian(count, 8) +
               little_endian(directory_size, 8) + little_endian(directory_offset, 8) + std::string(data);
    };
    const auto locator = [](std::uint64_t offset) {
        return "PK\6\7" + std::string(4, '\0') + little_endian(offset, 8) + little_endian(1, 4);
    };
    const auto body = one.substr(0, end);
    // A zip64 record that carries data of its own stands further back than right before the locator, which names its
    // place. Another right before the locator, which libzip never reads, may count as few as it likes.
    const auto far_more = zip64(1'000'000, end - directory_offset, "data");
    // The directory size reaches to where the decoy itself stands, behind the larger record, so
    // that its place and figures agree.
    const auto decoy = zip64(1, end + far_more.size() - directory_offset);
    // In the third case the last record counts 1 and the one around it 60,000, so looking at the
    // last alone is not enough. In the fourth, neither count of 15,000 exceeds the limit, but both
    // together do.
    const std::pair<const char*, std::string> cases[] = {
        {"zip64 record with data of its own", body + far_more + locator(end) + classic(1)},
        {"decoy right before the locator", body + far_more + decoy + locator(end) + classic(1)},
        {"record hidden before the last", body + classic(60'000, classic(1))},
        {"two directories that each fit alone", body + classic(15'000, classic(15'000))},
        {"after a locator past the end",
         body + far_more + locator(1ULL << 40U) + classic(1, locator(end) + classic(1))},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_THAT(error_of<ArchiveError>([&] { ZipArchive(archive_of(bytes), SMALL_ARCHIVE_LISTING_BYTES); }),
                    HasSubstr("members would take"))
            << name;
    }
    // The decoy's count of 1 must not hide the million even under the larger default limit.
    EXPECT_THAT(error_of<ArchiveError>([&] { ZipArchive{archive_of(cases[1].second)}; }),
                HasSubstr("of up to 1000000 members would take 286 MiB of memory, more than the 128 MiB allowed"));
    EXPECT_FALSE(is_valid_zipfile(archive_of(cases[1].second)));
    // Several end records are no reason to refuse an archive when their counts are small.
    EXPECT_THAT(ZipArchive(archive_of(body + classic(1, classic(1)))).names(), ElementsAre("a.so"));

    // A classic record may count its entries modulo 65,536, and libzip then lists as many as its directory holds.
    std::string entries;
    // Repeats the one entry of 50 bytes into a directory of 1,500,000 bytes, while the record
    // below counts a single member.
    for (int i = 0; i < 30'000; ++i)
        entries += one.substr(directory_offset, end - directory_offset);
    const auto understated = one.substr(0, directory_offset) + entries + "PK\5\6" + std::string(4, '\0') +
                             little_endian(1, 2) + little_endian(1, 2) + little_endian(entries.size(), 4) +
                             little_endian(directory_offset, 4) + little_endian(0, 2);
    EXPECT_THAT(error_of<ArchiveError>([&] { ZipArchive(archive_of(understated), SMALL_ARCHIVE_LISTING_BYTES); }),
                HasSubstr("members would take"));
}

TEST_F(Archive, TellsAnArchiveFromOtherFiles)
{
    const auto whole = make_zip({{"a", "1"}});
    // Bytes before the archive or after its end record are accepted. A missing last byte is not,
    // nor are the last 22 bytes alone, an end record whose directory is gone.
    const std::pair<std::string, bool> cases[] = {
        {whole, true},
        {make_zip({}), true},
        {"#!/bin/sh\n" + whole, true},
        {whole + "comment", true},
        {"", false},
        {"text", false},
        {whole.substr(0, whole.size() - 1), false},
        {whole.substr(whole.size() - 22), false},
    };
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ(is_valid_zipfile(archive_of(bytes)), valid) << to_hex(bytes);
    // A folder or a missing path gets a plain no instead of an exception.
    EXPECT_FALSE(is_valid_zipfile(root.path()));
    EXPECT_FALSE(is_valid_zipfile(root / "missing"));
    EXPECT_NO_THROW(unzip(archive_of(make_zip({})), destination));
}

} // namespace
} // namespace brackwood
