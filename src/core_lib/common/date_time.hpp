#pragma once

#include "core_lib/common/timestamp.hpp"

namespace brackwood {

/// A time as a document writes it. Unlike a `Timestamp` it remembers its zone, or that it has none.
struct DateTime {
    Timestamp wall_clock;                           ///< The date and time of day, counted as if they were UTC.
    std::optional<std::chrono::seconds> utc_offset; ///< Absent for a time without a zone.

    static DateTime utc(Timestamp time = utc_now()) { return {time, std::chrono::seconds(0)}; }

    /// The time on this machine's clock, with its offset.
    static DateTime local(Timestamp time = utc_now());

    /// Reads what `parse_timestamp` reads.
    static std::optional<DateTime> parse(std::string_view text);

    /// A time without a zone is taken as this machine's; absent when the system cannot place it.
    std::optional<Timestamp> instant() const;

    /// ISO 8601: six digits of fraction unless it is zero, then "Z", the offset or nothing.
    std::string text() const;

    bool operator==(const DateTime&) const = default;
};

} // namespace brackwood
