// Starts of the rounds on an injected clock: on the clock, no drift, missed starts skipped.
#include "tools/zelt-read/schedule.h"

#include <gtest/gtest.h>

namespace zelt_read {
namespace {

using std::chrono::milliseconds;

TEST(Schedule, StartsStayOnTheClockWhateverTheReadingsTake) {
    const SteadyTime start{};
    const struct {
        const char* name;
        std::chrono::milliseconds interval;
        std::vector<long> ends;   // when each round's readings end, ms after the first start
        std::vector<long> starts; // the next start after each of them
    } cases[] = {
        {"readings shorter than the interval",
         milliseconds(100),
         {3, 104, 230, 299},
         {100, 200, 300, 400}},
        {"readings ending exactly on a start", milliseconds(100), {100}, {100}},
        {"a reading longer than two intervals",
         milliseconds(100),
         {5, 2130, 2202},
         {100, 2200, 2300}},
        {"back to back", milliseconds(0), {3, 9}, {0, 0}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Schedule schedule(row.interval, start);
        for (std::size_t i = 0; i < row.ends.size(); ++i)
            EXPECT_EQ(schedule.next_start(start + milliseconds(row.ends[i])),
                      start + milliseconds(row.starts[i]))
                << "round " << i;
    }
}

} // namespace
} // namespace zelt_read
