/*
 * Converts between text and UTC times in microseconds. Parsing matches the text once, checks the
 * calendar date, then adds up the captured parts; formatting splits a time into day and clock
 * again.
 */
#include "core_lib/common/timestamp.hpp"

#include "core_lib/common/qstring.hpp"

#include <QRegularExpression>

namespace brackwood {

using namespace std::chrono;

Timestamp utc_now()
{
    return floor<microseconds>(system_clock::now());
}

std::optional<Timestamp> parse_timestamp(std::string_view text)
{
    // QDateTime would round to milliseconds, and a stored time would then change by being read and written.
    static const QRegularExpression pattern(R"(\A(\d{4})-?(\d\d)-?(\d\d))"
                                            R"((?:[Tt ]([01]\d|2[0-3])(?::?([0-5]\d)(?::?([0-5]\d)(?:[.,](\d+))?)?)?)"
                                            R"((?:[Zz]|([+-])([01]\d|2[0-3])(?::?([0-5]\d))?)?)?\z)");
    const auto match = pattern.match(to_qt(text));
    const auto number = [&](int group) { return match.captured(group).toInt(); };
    const year_month_day date = year(number(1)) / number(2) / number(3);
    // Without a match every capture is empty and reads as 0, which is no valid date either. The
    // pattern alone would accept 2026-02-30.
    if (!match.hasMatch() || !date.ok())
        return std::nullopt;

    // Padded or cut to six digits: .25 gives 250000 microseconds, .1234567 gives 123456.
    const microseconds fraction(match.captured(7).leftJustified(6, '0', true).toInt());
    // Subtracted below, since 14:00+02:00 is 12:00 UTC.
    const auto offset = (hours(number(9)) + minutes(number(10))) * (match.captured(8) == "-" ? -1 : 1);
    return sys_days(date) + hours(number(4)) + minutes(number(5)) + seconds(number(6)) + fraction - offset;
}

std::string format_timestamp(Timestamp time, int fraction_digits)
{
    // Rounds down before 1970 too, so the clock part is never negative.
    const auto midnight = floor<days>(time);
    const year_month_day date(midnight);
    const hh_mm_ss clock(time - midnight);
    const auto fraction = fmt::format(".{:06}", clock.subseconds().count());
    // One character more for the point: 3 digits give ".250", cut and not rounded.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}Z", int(date.year()), unsigned(date.month()),
                       unsigned(date.day()), clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                       fraction.substr(0, fraction_digits > 0 ? fraction_digits + 1 : 0));
}

} // namespace brackwood
