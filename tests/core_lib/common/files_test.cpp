#include "core_lib/common/confine.hpp"
#include "core_lib/common/file_object.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"

namespace brackwood {
namespace {

TEST(ReplaceFile, KeepsAPrivateCopyOfThePreviousContent)
{
    const TempDir folder;
    write_file(folder / "a.json", "old");
    write_file(folder / "a.json.tmp", "left by a crash");

    replace_file(folder / "a.json", "new", {.backup = true, .owner_only = true, .temp_suffix = ".tmp"});

    EXPECT_THAT(files_under(folder.path()), ElementsAre("a.json", "a.json.bak"));
    EXPECT_EQ(read_file(folder / "a.json"), "new");
    EXPECT_EQ(read_file(folder / "a.json.bak"), "old");
    for (const char* name : {"a.json", "a.json.bak"})
        EXPECT_EQ(fs::status(folder / name).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ReplaceFile, LeavesTheOldContentWhenTheDiskIsFull)
{
    const TempDir folder;
    write_file(folder / "a", "old");
    fs::create_symlink("/dev/full", folder / "a.tmp");

    EXPECT_THAT(error_of<std::system_error>([&] { replace_file(folder / "a", "new", {.temp_suffix = ".tmp"}); }),
                HasSubstr("No space left"));
    EXPECT_EQ(read_file(folder / "a"), "old");
}

TEST(Confine, RefusesWhateverLeavesTheFolder)
{
    using namespace std::string_literals;
    for (const auto& name :
         {"../a"s, "a/../../b"s, R"(..\a)"s, "/a"s, R"(\a)"s, "C:a"s, "a/C:b"s, ""s, "a/.."s, "a\0b"s})
        EXPECT_THROW(confine("/base", name), UnsafePathError) << name;
    EXPECT_EQ(confine("/base", R"(a\b/./../1.14 Pre..x)"), "/base/a/1.14 Pre..x");
}

TEST(Confine, SeesThroughLinksOnDisk)
{
    const TempDir folder;
    fs::create_directory_symlink("..", folder / "up");
    EXPECT_FALSE(resolves_inside(folder.path(), folder / "up/new"));
    EXPECT_TRUE(resolves_inside(folder.path(), folder / "missing/new"));
}

TEST(FileRecord, CachesDigestsUntilToldToForget)
{
    const TempDir folder;
    FileObject file(write_file(folder / "a", "abc"), {.sha1 = "a9993e364706816aba3e25717850c26c9cd0d89d", .size = 3});
    EXPECT_TRUE(file.verify_sha1());
    EXPECT_TRUE(file.verify(HashAlgorithm::Md5, "900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_FALSE(file.verify(HashAlgorithm::Sha256));
    EXPECT_TRUE(file.verify_size(0));

    const std::string several_blocks(300'000, 'x');
    write_file(file.path(), several_blocks);
    EXPECT_TRUE(file.verify_sha1());
    file.invalidate_hash_cache();
    EXPECT_EQ(file.sha1(), digest_of(several_blocks));

    file.replace_path(folder / "missing");
    EXPECT_THROW(file.sha1(), std::system_error);
}

TEST(FileRecord, IsEqualByPathAlone)
{
    const TempDir folder;
    const FileObject first(write_file(folder / "a", "1"));
    const FileObject second(write_file(folder / "b", "1"));
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.is_same(second));
    EXPECT_EQ(FileObject("x//./missing"), FileObject("x/missing"));
    EXPECT_EQ(FileObject("x//./missing").hash(), FileObject("x/missing").hash());
}

} // namespace
} // namespace brackwood
