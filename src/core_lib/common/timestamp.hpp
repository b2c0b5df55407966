#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace brackwood {

/// Counts microseconds, since nanoseconds cannot hold every year that a document may name.
using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

Timestamp utc_now();

/// Reads an ISO 8601 date, or date and time. One without a zone is taken as UTC.
std::optional<Timestamp> parse_timestamp(std::string_view text);

/// "2026-08-01T14:03:27.250000Z" with six `fraction_digits`; with none, there is no point either.
std::string format_timestamp(Timestamp time, int fraction_digits = 6);

} // namespace brackwood
