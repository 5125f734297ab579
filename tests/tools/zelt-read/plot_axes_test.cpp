// The plot's axes: time ticks that read well from seconds to weeks, round value ticks, and the
// log read back from CSV.
#include "tools/zelt-read/plot/log_csv.h"
#include "tools/zelt-read/plot/time_axis.h"
#include "tools/zelt-read/plot/value_axis.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zelt_read {
namespace {

const double k_june_first = 1748736000; // 2025-06-01T00:00:00Z

// Ticks fall on multiples of the step counted from the epoch, not from first. So the two-day span
// starts at 10:00 but its first 6-hour tick is 12:00, and the three-week span's first weekly tick
// lands four days in. Labels drop the seconds at a 120-second step and show a month and day at a
// weekly step.
TEST(TimeAxis, StepAndLabelsFitTheSpan) {
    const struct {
        const char* name;
        double first, last;
        double step;
        const char* first_label;
    } cases[] = {
        {"half a minute", k_june_first + 36005, k_june_first + 36035, 5, "10:00:05"},
        {"ten minutes", k_june_first + 36000, k_june_first + 36600, 120, "10:00"},
        {"six hours", k_june_first + 36000, k_june_first + 57600, 3600, "10:00"},
        {"two days", k_june_first + 36000, k_june_first + 36000 + 2 * 86400, 21600, "12:00"},
        {"three weeks", k_june_first, k_june_first + 21 * 86400, 7 * 86400, "Jun 05"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const TimeAxis axis = make_time_axis(row.first, row.last, 8);
        EXPECT_EQ(axis.step, row.step);
        ASSERT_FALSE(axis.ticks.empty());
        EXPECT_LE(axis.ticks.size(), 8u);
        EXPECT_EQ(axis.ticks.front().label, row.first_label);
        for (const TimeTick& tick : axis.ticks) {
            EXPECT_GE(tick.time, row.first);
            EXPECT_LE(tick.time, row.last);
        }
    }
}

// The tick that falls on midnight shows the date instead of the time, and the caption spells out
// the whole range with full dates.
TEST(TimeAxis, MidnightShowsTheDate) {
    const TimeAxis axis = make_time_axis(k_june_first - 7200, k_june_first + 7200, 5);
    std::vector<std::string> labels;
    for (const TimeTick& tick : axis.ticks)
        labels.push_back(tick.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"22:00", "23:00", "Jun 01", "01:00", "02:00"}));
    EXPECT_EQ(axis.caption, "Time (UTC), 2025-05-31 22:00 to 2025-06-01 02:00");
}

// The ends are widened outward to multiples of the step, and decimals follows the step. For
// example, 68 to 73.4 with step 1 gives 68 to 74. A flat 77 to 77 still gets a span, 76 to 78 with
// step 0.25. Data already on multiples, such as 32.4 to 32.9, keeps its ends.
TEST(ValueAxis, RoundEndsAroundTheData) {
    const struct {
        double low, high;
        double step, axis_low, axis_high;
        int decimals;
    } cases[] = {
        {68.0, 73.4, 1, 68, 74, 0},
        {77.0, 77.0, 0.25, 76, 78, 2},
        {-67.0, 262.3, 50, -100, 300, 0},
        {32.4, 32.9, 0.1, 32.4, 32.9, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.low << " to " << row.high);
        const ValueAxis axis = make_value_axis(row.low, row.high, 8);
        EXPECT_DOUBLE_EQ(axis.step, row.step);
        EXPECT_NEAR(axis.low, row.axis_low, 1e-9);
        EXPECT_NEAR(axis.high, row.axis_high, 1e-9);
        EXPECT_EQ(axis.decimals, row.decimals);
        EXPECT_LE(axis.low, row.low);
        EXPECT_GE(axis.high, row.high);
    }
    // The Celsius axis keeps the Fahrenheit axis' ends and ticks inside them.
    const ValueAxis celsius = ticks_within((68.0 - 32) / 1.8, (74.0 - 32) / 1.8, 8);
    ASSERT_FALSE(celsius.ticks.empty());
    EXPECT_GE(celsius.ticks.front(), 20.0);
    EXPECT_LE(celsius.ticks.back(), (74.0 - 32) / 1.8);
}

// Each port becomes a series in the order it first appears. A failure becomes a point with no
// temperature. A row holding only an ASCII reply adds no point and is not counted as skipped.
TEST(LogCsv, ReadsReadingsAndFailuresPerPortAndSkipsTheRest) {
    std::istringstream log("time,port,celsius,fahrenheit,raw,ascii,error\n"
                           "2025-06-01T10:00:00.000Z,COM5,25.0,77.0,90 01,,\n"
                           "2025-06-01T10:00:01.000Z,COM6,,,,,no reply\n"
                           "time,port,celsius,fahrenheit,raw,ascii,error\n"
                           "2025-06-01T10:00:02.000Z,COM5,,,,\"+25.0C\\r\",\n"
                           "2025-06-01T10:00:03.000Z,COM5,25.5,77.9,98 01,,\n"
                           "9999-12-31T23:59:59.000Z,COM5,30.0,86.0,E0 01,,\n"
                           "2025-06-01T10:00:04.0");
    PlotLog plot;
    std::string error;
    ASSERT_TRUE(read_log_csv(log, plot, error)) << error;
    ASSERT_EQ(plot.series.size(), 2u);
    EXPECT_EQ(plot.series[0].port, "COM5");
    ASSERT_EQ(plot.series[0].points.size(), 2u);
    EXPECT_EQ(plot.series[0].points[1].fahrenheit, 77.9);
    EXPECT_EQ(plot.series[1].port, "COM6");
    EXPECT_FALSE(plot.series[1].points[0].fahrenheit.has_value());
    EXPECT_EQ(plot.readings, 2);
    EXPECT_EQ(plot.failures, 1);
    // The repeated header, the year no time point holds, the cut last line.
    EXPECT_EQ(plot.skipped_lines, 3);

    // A CSV without the log's header is refused, not read as an empty log.
    std::istringstream not_ours("a,b,c\n1,2,3\n");
    PlotLog other;
    EXPECT_FALSE(read_log_csv(not_ours, other, error));
}

} // namespace
} // namespace zelt_read
