// When each round of readings starts: on the clock, slot k at k intervals after the first,
// whatever the readings took. A round that overran skips the starts it missed, so the run
// neither drifts nor hurries to catch up.
#pragma once

#include <chrono>

namespace zelt_read {

using SteadyTime = std::chrono::steady_clock::time_point;

class Schedule {
public:
    Schedule(std::chrono::milliseconds interval, SteadyTime first_start)
        : m_interval(interval), m_first_start(first_start) {}

    // The start of the next slot that has not passed at `now`.
    SteadyTime next_start(SteadyTime now);

private:
    std::chrono::milliseconds m_interval;
    SteadyTime m_first_start;
    long long m_slot = 0;
};

} // namespace zelt_read
