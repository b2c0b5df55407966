/*
 * Installs a complete version of each era from the fake vendor and counts the requests, to show
 * that nothing is fetched twice and that a repair fetches only what is damaged. Both tests use the
 * same install step, which downloads client, libraries and assets and then requires the checks to
 * agree that they are whole.
 */
#include "core_lib/game/version_info.hpp"
#include "game_files_fixture.hpp"

namespace brackwood {
namespace {

class Installation : public GameFiles, public testing::WithParamInterface<Era> {
protected:
    void install()
    {
        download_core_file(version.document, game / version.client.path);
        fetch_libraries();
        EXPECT_THAT(fetch_assets(), IsEmpty());
        EXPECT_TRUE(check_core_file_exists_and_verify(version.document, game / version.client.path));
        EXPECT_TRUE(has_libraries());
        EXPECT_TRUE(has_assets());
    }
};

TEST_P(Installation, FetchesEachFileOnceAndThenNothing)
{
    publish(GetParam());
    EXPECT_FALSE(has_libraries());
    EXPECT_FALSE(has_assets());
    install();

    std::vector<std::string> urls;
    for (const auto& files :
         {{version.client, version.asset_index}, version.libraries, version.natives, version.assets}) {
        for (const auto& file : files) {
            EXPECT_EQ(read_file(game / file.path), file.content);
            urls.push_back(file.url);
        }
    }
    // The comparison ignores order but not repetition, so a file requested twice fails the test.
    EXPECT_THAT(take_requests(), testing::UnorderedElementsAreArray(urls));
    EXPECT_EQ(files_under(natives), version.native_files);

    install();
    EXPECT_THAT(take_requests(), IsEmpty());
}

TEST_P(Installation, RepairsExactlyWhatIsDamaged)
{
    publish(GetParam());
    install();
    take_requests();

    // Both kinds of damage are used: a flipped byte keeps the size and needs hashing, while a cut
    // file is also too short. The client is left intact and must not be requested again.
    flip_a_byte(version.libraries[0]);
    cut_short(version.natives[0]);
    flip_a_byte(version.assets[1]);
    cut_short(version.asset_index);
    EXPECT_FALSE(has_libraries());
    EXPECT_FALSE(has_assets());

    install();
    EXPECT_THAT(take_requests(), UnorderedElementsAre(version.libraries[0].url, version.natives[0].url,
                                                      version.assets[1].url, version.asset_index.url));
}

// The names are looked up by parameter index, so they must stay in the order of the values below.
constexpr const char* ERA_NAMES[] = {"Legacy", "Middle", "Modern"};
INSTANTIATE_TEST_SUITE_P(EachEra, Installation, testing::Values(Era::Legacy, Era::Middle, Era::Modern),
                         [](const auto& era) { return ERA_NAMES[era.index]; });

} // namespace
} // namespace brackwood
