// ISO-8601 times and durations.
#include "tools/zelt-read/clock_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace zelt_read {
namespace {

// Reads exactly `digits` decimal digits at `at`.
bool read_number(std::string_view text, std::size_t& at, std::size_t digits, int& value) {
    // Checks the length first, so the loop never reads past the end of the text. On this failure
    // `value` is left untouched and `at` does not move.
    if (at + digits > text.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return false;
        // Builds the number one digit at a time: "2025" becomes 2, 20, 202, 2025. `at` moves only
        // once every digit has matched, but a failed read may have already overwritten `value`.
        value = value * 10 + (c - '0');
    }
    at += digits;
    return true;
}

// Consumes `c` only when it is the next character, so a caller can chain these checks with ||.
bool expect(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

int days_in_month(int year, int month) {
    static const int k_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 2024 and 2000 are leap years, 2100 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Indexes with month - 1, so month must already be 1..12. parse_iso8601 checks the range
    // before it calls this.
    return month == 2 && leap ? 29 : k_days[month - 1];
}

} // namespace

std::string iso8601_utc(WallTime time) {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<milliseconds>(time.time_since_epoch());
    // floor rather than truncation keeps the millisecond remainder in 0..999 for times before the
    // epoch: -1500 ms gives -2 s and 500 ms.
    auto seconds_part = floor<seconds>(since_epoch);
    const auto millis = (since_epoch - seconds_part).count();
    const std::time_t whole = static_cast<std::time_t>(seconds_part.count());
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    return text;
}

std::optional<WallTime> parse_iso8601(std::string_view text) {
    std::size_t at = 0;
    // Year through minute are always set by read_number before any use, because each failed read
    // returns. Second stays 0 when the seconds are left out.
    int year, month, day, hour, minute, second = 0;
    if (!read_number(text, at, 4, year) || !expect(text, at, '-') ||
        !read_number(text, at, 2, month) || !expect(text, at, '-') ||
        !read_number(text, at, 2, day))
        return std::nullopt;
    if (at >= text.size() || (text[at] != 'T' && text[at] != 't' && text[at] != ' '))
        return std::nullopt;
    ++at;
    if (!read_number(text, at, 2, hour) || !expect(text, at, ':') ||
        !read_number(text, at, 2, minute))
        return std::nullopt;
    long millis = 0;
    // Seconds are optional, and a fraction is only read after them.
    if (at < text.size() && text[at] == ':') {
        ++at;
        if (!read_number(text, at, 2, second))
            return std::nullopt;
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            ++at;
            // Fraction digits are weighted 100, 10 and 1 ms. After that the scale stays 0, so
            // further digits add nothing: ".5" gives 500 and ".1239" gives 123, cut rather than
            // rounded.
            long scale = 100;
            const std::size_t first = at;
            for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
                millis += (text[at] - '0') * scale;
                scale /= 10;
            }
            // A '.' or ',' with no digits after it is rejected.
            if (at == first)
                return std::nullopt;
        }
    }
    // Within what a time point of the system clock holds, with room for --until's century.
    if (year < 1970 || year > 2199 || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month) || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;

    long offset_seconds = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        ++at;
        int offset_hours, offset_minutes;
        if (!read_number(text, at, 2, offset_hours) || !expect(text, at, ':') ||
            !read_number(text, at, 2, offset_minutes) || offset_hours > 23 || offset_minutes > 59)
            return std::nullopt;
        // "+02:00" means the written time is two hours ahead of UTC. offset_seconds is 7200, and
        // it is subtracted below, so 12:00+02:00 becomes 10:00Z.
        offset_seconds = sign * (offset_hours * 3600L + offset_minutes * 60L);
    } else {
        return std::nullopt;
    }
    // Any character after the zone, such as a second fraction or a space, rejects the whole text.
    if (at != text.size())
        return std::nullopt;

    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    // A second of 60 passes the range check, and timegm folds it into the next minute.
    utc.tm_sec = second;
    // timegm reads the fields as UTC, with no local time zone involved.
    const std::time_t whole = timegm(&utc) - offset_seconds;
    return WallTime(std::chrono::seconds(whole)) + std::chrono::milliseconds(millis);
}

std::optional<std::chrono::milliseconds> parse_duration(std::string_view text) {
    double value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars takes no leading '+' or whitespace, and works without the locale. It does accept
    // "inf" and "nan", which the isfinite check turns away.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop == begin || !std::isfinite(value) || value < 0)
        return std::nullopt;
    double scale = 1;
    // The unit is everything after the number and must be empty or exactly one of the letters, so
    // "90 s" or "2days" fail.
    const std::string_view unit(stop, static_cast<std::size_t>(end - stop));
    if (unit.empty() || unit == "s")
        scale = 1;
    else if (unit == "m")
        scale = 60;
    else if (unit == "h")
        scale = 3600;
    else if (unit == "d")
        scale = 86400;
    else
        return std::nullopt;
    // "1.5h" gives 1.5 × 3600 × 1000 = 5,400,000 ms.
    const double millis = value * scale * 1000.0;
    // Beyond two centuries is no duration anyone means, and now plus it still fits a time point.
    if (millis > 1000.0 * 86400 * 366 * 200)
        return std::nullopt;
    // llround rounds halves away from zero: "0.0005s" is 0.5 ms and becomes 1 ms.
    return std::chrono::milliseconds(static_cast<long long>(std::llround(millis)));
}

std::optional<WallTime> parse_until(std::string_view text, WallTime now) {
    // The ISO form is tried first. A bare number such as "2025" fails at the missing '-' and is
    // then read as 2025 seconds.
    if (auto time = parse_iso8601(text))
        return time;
    if (auto duration = parse_duration(text))
        return now + *duration;
    return std::nullopt;
}

double unix_seconds(WallTime time) {
    using namespace std::chrono;
    // Divides the millisecond count, so the result carries millisecond precision.
    return static_cast<double>(duration_cast<milliseconds>(time.time_since_epoch()).count()) /
           1000.0;
}

} // namespace zelt_read
