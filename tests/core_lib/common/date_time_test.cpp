/*
 * Checks that DateTime keeps the zone it was read with, or the lack of one, when written back as
 * text, and that a time without a zone is resolved through the TZ variable.
 */
#include "core_lib/common/date_time.hpp"

#include "support/expect.hpp"
#include "support/sandbox.hpp"

namespace brackwood {
namespace {

TEST(DateTime, KeepsItsZoneOrTheLackOfOneThroughText)
{
    // The fraction is written with six digits or left out: .250 gains zeros, .000 goes, and
    // .123456789 is cut to .123456, where rounding would give .123457.
    const std::pair<const char*, const char*> cases[] = {
        {"2024-03-01T10:20:30.250Z", "2024-03-01T10:20:30.250000Z"},
        {"2024-03-01T10:20:30.000+00:00", "2024-03-01T10:20:30Z"},
        {"2024-03-01T00:20:30+08:00", "2024-03-01T00:20:30+08:00"},
        {"2024-03-01T23:50:30-03:30", "2024-03-01T23:50:30-03:30"},
        {"2024-03-01T10:20:30.123456789", "2024-03-01T10:20:30.123456"},
        {"2024-03-01", "2024-03-01T00:00:00"},
    };
    for (const auto& [read, written] : cases)
        EXPECT_EQ(DateTime::parse(read).value().text(), written);
    EXPECT_FALSE(DateTime::parse("yesterday"));
}

TEST(DateTime, TakesATimeWithoutAZoneAsLocal)
{
    const auto noon = parse_timestamp("2024-03-01T12:00:00Z");
    {
        // POSIX counts TZ offsets westward, so CST-8 is eight hours ahead of UTC.
        const ScopedVariable zone("TZ", "CST-8");
        EXPECT_EQ(DateTime::parse("2024-03-01T20:00:00")->instant(), noon);
        EXPECT_EQ(DateTime::local(*noon).text(), "2024-03-01T20:00:00+08:00");
    }
    EXPECT_EQ(DateTime::parse("2024-03-01T09:00:00-03:00")->instant(), noon);
}

} // namespace
} // namespace brackwood
