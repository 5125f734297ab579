// Round ticks for a time axis.
#include "tools/zelt-read/plot/time_axis.h"

#include <cmath>
#include <ctime>
#include <utility>

namespace zelt_read {
namespace {

const double k_day = 86400;

// Candidate steps in seconds, in ascending order; spans too long for even the last step still use
// it.
const double k_steps[] = {1,           2,          5,          10,         15,         30,
                          60,          120,        300,        600,        900,        1800,
                          3600,        7200,       10800,      21600,      43200,      k_day,
                          2 * k_day,   7 * k_day,  14 * k_day, 28 * k_day, 56 * k_day, 91 * k_day,
                          182 * k_day, 364 * k_day};

// floor makes a fractional time fall in the second it began in, negative times included. gmtime_r
// gives UTC, matching the caption.
std::string format_utc(double time, const char* format) {
    const auto whole = static_cast<std::time_t>(std::floor(time));
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[64];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

// Unix time counts exactly 86400 seconds per day, so whole multiples are exactly UTC midnights.
bool at_midnight(double time) {
    return std::fmod(time, k_day) == 0;
}

} // namespace

TimeAxis make_time_axis(double first, double last, int max_ticks) {
    TimeAxis axis;
    if (last < first)
        std::swap(first, last);
    const double span = last - first;
    // The first step whose tick count fits is taken, and the largest step is the fallback. For
    // example, a span of 3600 with max 6 skips 300 (12 ticks) and takes 600 (6 ticks).
    axis.step = k_steps[std::size(k_steps) - 1];
    for (double step : k_steps) {
        if (span / step <= max_ticks) {
            axis.step = step;
            break;
        }
    }
    // Multiples of the step from the epoch fall on round minutes, hours and UTC midnights.
    for (double tick = std::ceil(first / axis.step) * axis.step; tick <= last; tick += axis.step) {
        const char* format = axis.step < 60      ? "%H:%M:%S"
                             : axis.step < k_day ? (at_midnight(tick) ? "%b %d" : "%H:%M")
                                                 : "%b %d";
        axis.ticks.push_back(TimeTick{tick, format_utc(tick, format)});
    }

    // Compares UTC day numbers. When both ends fall on one day, the end of the caption shows only
    // the time of day.
    const bool same_day = std::floor(first / k_day) == std::floor(last / k_day);
    const bool seconds = axis.step < 60;
    axis.caption = "Time (UTC), " +
                   format_utc(first, seconds ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d %H:%M") + " to " +
                   format_utc(last, same_day ? (seconds ? "%H:%M:%S" : "%H:%M")
                                             : (seconds ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d %H:%M"));
    return axis;
}

} // namespace zelt_read
