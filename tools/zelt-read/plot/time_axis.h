// The time axis of a plot: tick places and labels that read well from seconds to weeks.
#pragma once

#include <string>
#include <vector>

namespace zelt_read {

struct TimeTick {
    double time; // Unix seconds
    std::string label;
};

struct TimeAxis {
    double step = 0; // seconds between ticks
    std::vector<TimeTick> ticks;
    std::string caption; // "Time (UTC), 2025-06-01 10:00 to 10:17"
};

// Ticks at round times (every 1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min; 1, 2, 3, 6,
// 12 h; 1, 2, 7, 14 days...) between `first` and `last`, at most `max_ticks` of them. Labels
// are HH:MM:SS below a minute, HH:MM below a day, and the date ("Jun 01") from a day up and at
// each midnight.
TimeAxis make_time_axis(double first, double last, int max_ticks);

} // namespace zelt_read
