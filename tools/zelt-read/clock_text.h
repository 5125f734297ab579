// Times as zelt-read writes and reads them: ISO-8601 in UTC, and the durations of --until.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zelt_read {

using WallTime = std::chrono::system_clock::time_point;

// "2025-01-31T18:04:05.123Z": UTC, to the millisecond.
std::string iso8601_utc(WallTime time);

// "YYYY-MM-DDTHH:MM[:SS[.fraction]]" followed by "Z" or an offset "+HH:MM"/"-HH:MM"; a space
// may stand for the "T". Nothing else is accepted, nor a year before 1970 or after 2199.
std::optional<WallTime> parse_iso8601(std::string_view text);

// A count of seconds, or a number with the unit s, m, h or d ("90s", "1.5h", "2d"), up to two
// centuries.
std::optional<std::chrono::milliseconds> parse_duration(std::string_view text);

// --until: an ISO-8601 time, or a duration from `now`.
std::optional<WallTime> parse_until(std::string_view text, WallTime now);

// Seconds since the Unix epoch, with the milliseconds.
double unix_seconds(WallTime time);

} // namespace zelt_read
