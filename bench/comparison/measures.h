// Clocks and order statistics for the comparison.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

namespace comparison {

// CPU time of the calling thread alone, so the peer thread's work is left out.
inline std::int64_t thread_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

inline std::int64_t wall_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// The value at `fraction` (0..1) of the sorted values, nearest rank; 0 for none.
inline double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

inline double median(const std::vector<double>& values) {
    return percentile(values, 0.5);
}

} // namespace comparison
