/*
 * Converts between instants and wall-clock times, and reads and writes the latter as ISO 8601
 * text. A wall clock is counted as if it were UTC, so it equals the instant plus the offset. Qt
 * supplies the machine's offset where the time has none of its own.
 */
#include "core_lib/common/date_time.hpp"

#include <QDateTime>
#include <fmt/format.h>

namespace brackwood {

using namespace std::chrono;

namespace {

QDateTime to_utc_date_time(Timestamp time)
{
    return QDateTime::fromSecsSinceEpoch(floor<seconds>(time).time_since_epoch().count(), Qt::UTC);
}

std::string zone_text(seconds offset)
{
    if (offset == 0s)
        return "Z";
    // The parts are magnitudes and the sign stands apart: -5400 s gives "-01:30".
    const hh_mm_ss parts(offset);
    return fmt::format("{}{:02}:{:02}", parts.is_negative() ? '-' : '+', parts.hours().count(),
                       parts.minutes().count());
}

} // namespace

DateTime DateTime::local(Timestamp time)
{
    const seconds offset(to_utc_date_time(time).toLocalTime().offsetFromUtc());
    return {time + offset, offset};
}

std::optional<DateTime> DateTime::parse(std::string_view text)
{
    const auto instant = parse_timestamp(text);
    if (!instant)
        return std::nullopt;
    // Only after the date does a hyphen begin a zone.
    const auto zone = text.find_first_of("Zz+-", text.find_first_of("Tt "));
    if (zone == std::string_view::npos)
        return DateTime{*instant, std::nullopt};
    const auto wall_clock = parse_timestamp(text.substr(0, zone)).value_or(*instant);
    // For "2024-05-01T12:00:00+02:00" the instant is 10:00 and the wall clock 12:00, which leaves
    // 7200 s.
    return DateTime{wall_clock, duration_cast<seconds>(wall_clock - *instant)};
}

std::optional<Timestamp> DateTime::instant() const
{
    if (utc_offset)
        return wall_clock - *utc_offset;
    const auto face = to_utc_date_time(wall_clock);
    // Built without a zone, this is local time, so its offset is the machine's on that date,
    // summer time included.
    const QDateTime here(face.date(), face.time());
    if (!here.isValid())
        return std::nullopt;
    return wall_clock - seconds(here.offsetFromUtc());
}

std::string DateTime::text() const
{
    auto text = format_timestamp(wall_clock, wall_clock == floor<seconds>(wall_clock) ? 0 : 6);
    text.pop_back(); // The "Z".
    return utc_offset ? text + zone_text(*utc_offset) : text;
}

} // namespace brackwood
