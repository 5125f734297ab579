// Times in and out: the log's ISO-8601 stamps and what --until takes.
#include "tools/zelt-read/clock_text.h"

#include <gtest/gtest.h>

namespace zelt_read {
namespace {

using std::chrono::milliseconds;

TEST(ClockText, Iso8601ReadsWhatItWritesAndTheUsualForms) {
    const WallTime stamp = WallTime(milliseconds(1748772245123)); // 2025-06-01T10:04:05.123Z
    EXPECT_EQ(iso8601_utc(stamp), "2025-06-01T10:04:05.123Z");
    EXPECT_EQ(parse_iso8601(iso8601_utc(stamp)), stamp);

    const struct {
        const char* text;
        long long millis; // since the epoch; -1 when refused
    } cases[] = {
        {"2025-06-01T10:04:05Z", 1748772245000},
        {"2025-06-01T10:04Z", 1748772240000},
        {"2025-06-01 10:04:05.5Z", 1748772245500},
        {"2025-06-01T12:04:05+02:00", 1748772245000},
        {"2025-06-01T05:04:05-05:00", 1748772245000},
        {"2024-02-29T00:00:00Z", 1709164800000},
        {"2025-06-01T10:04:05", -1},  // no zone: local or UTC is a guess
        {"2025-02-29T00:00:00Z", -1}, // not a leap year
        {"2025-06-01T24:00:00Z", -1},
        {"2025-06-01T10:04:05Zjunk", -1},
        {"2025-6-1T10:04:05Z", -1},
        {"", -1},
        // Years a time point of the system clock cannot hold with a century to spare.
        {"9999-12-31T23:59:59Z", -1},
        {"2300-01-01T00:00Z", -1},
        {"1969-12-31T23:59:59Z", -1},
        {"2199-12-31T23:59:59Z", 7258118399000},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const auto parsed = parse_iso8601(row.text);
        if (row.millis < 0) {
            EXPECT_FALSE(parsed.has_value());
        } else {
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(*parsed, WallTime(milliseconds(row.millis)));
        }
    }
}

TEST(ClockText, DurationsOfUntil) {
    const struct {
        const char* text;
        long long millis; // -1 when refused
    } cases[] = {
        {"90", 90000},  {"90s", 90000}, {"15m", 900000}, {"1.5h", 5400000}, {"2d", 172800000},
        {"0.25s", 250}, {"-5s", -1},    {"5 m", -1},     {"5min", -1},      {"m", -1},
        {"", -1},       {"1e300d", -1}, {"nan", -1},     {"inf", -1},       {"80000d", -1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const auto parsed = parse_duration(row.text);
        if (row.millis < 0)
            EXPECT_FALSE(parsed.has_value());
        else
            EXPECT_EQ(parsed, milliseconds(row.millis));
    }
    const WallTime now = WallTime(milliseconds(1748772245000));
    EXPECT_EQ(parse_until("15m", now), now + milliseconds(900000));
    EXPECT_EQ(parse_until("2025-06-01T10:19:05Z", now), now + milliseconds(900000));
    EXPECT_FALSE(parse_until("tomorrow", now).has_value());
}

} // namespace
} // namespace zelt_read
