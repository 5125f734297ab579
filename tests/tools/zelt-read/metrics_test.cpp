// The metrics as a scrape sees them, checked by Prometheus' own promtool where it is installed.
#include "tools/zelt-read/metrics.h"
#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <string>

namespace zelt_read {
namespace {

// One fixed time for every record, so the last-reading timestamp can be checked to the
// millisecond.
const WallTime k_time = WallTime(std::chrono::milliseconds(1748772245123));

// Builds a successful binary reading whose temperatures are computed from the two bytes by
// CelsiusFromReading and FahrenheitFromReading. The last two parts of the record are left empty.
ReadingRecord reading(const std::string& port, BYTE low, BYTE high) {
    ProbeBinaryReading binary{low, high, CelsiusFromReading(low, high),
                              FahrenheitFromReading(low, high)};
    return ReadingRecord{k_time, port, binary, std::nullopt, std::nullopt};
}

ReadingRecord failure(const std::string& port, ReadFailure reason) {
    return ReadingRecord{k_time, port, std::nullopt, std::nullopt, reason};
}

// The leading newline lets the first line match too. The trailing newline stops a value such as 1
// from matching a line that reads 10.
bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(Metrics, FollowTheReadingsOfEachPort) {
    // The second port name contains a quote and a backslash, which must appear escaped in the
    // label.
    Metrics metrics({"COM5", "/dev/tty\"odd\\"});
    metrics.record_open("COM5", true);
    metrics.record(reading("COM5", 0x58, 0x01), 0); // 21.5 degrees
    // The second argument of record shows up as that port's zelt_dropped_bytes_total, as the check
    // below requires.
    metrics.record(failure("/dev/tty\"odd\\", ReadFailure::no_reply), 6);
    std::string text = metrics.render();
    SCOPED_TRACE(text);
    EXPECT_TRUE(has_line(text, "zelt_temperature_celsius{port=\"COM5\"} 21.5"));
    EXPECT_TRUE(has_line(text, "zelt_probe_up{port=\"COM5\"} 1"));
    EXPECT_TRUE(has_line(text, "zelt_probe_up{port=\"/dev/tty\\\"odd\\\\\"} 0"));
    EXPECT_TRUE(has_line(text, "zelt_readings_total{port=\"COM5\"} 1"));
    EXPECT_TRUE(has_line(
        text, "zelt_reading_failures_total{port=\"/dev/tty\\\"odd\\\\\",reason=\"no_reply\"} 1"));
    // Failure counters for reasons that have not occurred are still rendered, at 0.
    EXPECT_TRUE(
        has_line(text, "zelt_reading_failures_total{port=\"COM5\",reason=\"device_gone\"} 0"));
    EXPECT_TRUE(
        has_line(text, "zelt_last_reading_timestamp_seconds{port=\"COM5\"} 1748772245.123"));
    EXPECT_TRUE(has_line(text, "zelt_dropped_bytes_total{port=\"/dev/tty\\\"odd\\\\\"} 6"));
    EXPECT_EQ(text.find("zelt_temperature_celsius{port=\"/dev"), std::string::npos);

    // A failing port no longer shows a temperature, but keeps the time of its last answer.
    metrics.record(failure("COM5", ReadFailure::device_gone), 0);
    text = metrics.render();
    EXPECT_EQ(text.find("zelt_temperature_celsius{"), std::string::npos);
    EXPECT_TRUE(has_line(text, "zelt_probe_up{port=\"COM5\"} 0"));
    EXPECT_TRUE(
        has_line(text, "zelt_last_reading_timestamp_seconds{port=\"COM5\"} 1748772245.123"));
}

#ifdef ZELT_PROMTOOL_PROGRAM
TEST(Metrics, PromtoolAcceptsTheExposition) {
    Metrics metrics({"COM5", "COM6"});
    metrics.record(reading("COM5", 0x90, 0xFC), 3);
    metrics.record(failure("COM6", ReadFailure::no_probe), 0);
    // The rendered text is handed to run, and promtool check metrics reads the exposition from
    // standard input.
    test_support::Launch promtool;
    promtool.argv = {ZELT_PROMTOOL_PROGRAM, "check", "metrics"};
    const std::string text = metrics.render();
    const test_support::ProgramRun check = test_support::run(promtool, text);
    // promtool exits non-zero on a format error or a lint problem, and says which.
    EXPECT_EQ(check.status, 0) << text << check.out << check.err;
}
#endif

} // namespace
} // namespace zelt_read
