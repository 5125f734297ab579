// The manual clock, ScopedClock, and GetTickCount/Sleep over whichever clock is installed.
#include "platform/win32/clock.h"
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// ManualClock(100) starts at 100 and reads alone never move it. advance(25) gives 125 and
// sleep(10) gives 135. sleep(0) adds the yield step, which is 0 until set_yield_step(3), so the
// last sleep(0) gives 138. sleeps() counts all three sleep calls, including both zero-length ones.
TEST(ManualClockTest, MovesOnlyWhenToldOrBySleeping) {
    ManualClock clock(100);
    EXPECT_EQ(clock.tick_count(), 100u);
    EXPECT_EQ(clock.tick_count(), 100u);
    clock.advance(25);
    EXPECT_EQ(clock.tick_count(), 125u);
    clock.sleep(10);
    EXPECT_EQ(clock.tick_count(), 135u);
    clock.sleep(0); // no yield step: a yield takes no time
    EXPECT_EQ(clock.tick_count(), 135u);
    clock.set_yield_step(3);
    clock.sleep(0);
    EXPECT_EQ(clock.tick_count(), 138u);
    EXPECT_EQ(clock.sleeps(), 3u);
}

// Each read returns the current time and then moves on by the auto step, so reads give 10 and then
// 15.
TEST(ManualClockTest, AutoStepAdvancesAfterEachRead) {
    ManualClock clock(10);
    clock.set_auto_step(5);
    EXPECT_EQ(clock.tick_count(), 10u);
    EXPECT_EQ(clock.tick_count(), 15u);
}

// 0xFFFFFFF0 + 0x20 is 0x100000010, which kept to 32 bits is 0x10.
TEST(ManualClockTest, WrapsLikeTheTickCount) {
    ManualClock clock(0xFFFFFFF0u);
    clock.advance(0x20);
    EXPECT_EQ(clock.tick_count(), 0x10u);
}

TEST(ScopedClockTest, RoutesTickCountAndSleepAndRestoresInOrder) {
    ManualClock outer(1000);
    ManualClock inner(5);
    {
        ScopedClock use_outer(outer);
        EXPECT_EQ(GetTickCount(), 1000u);
        {
            ScopedClock use_inner(inner);
            EXPECT_EQ(GetTickCount(), 5u);
            // Only the innermost installed clock takes the Sleep: inner goes from 5 to 60005, and
            // outer.sleeps() stays 0.
            Sleep(60000); // a manual clock does not really wait
            EXPECT_EQ(GetTickCount(), 60005u);
        }
        EXPECT_EQ(GetTickCount(), 1000u);
        EXPECT_EQ(outer.sleeps(), 0u);
    }
    // Back on the real clock.
    ManualClock probe;
    // install_clock returns the clock it replaces; with both scopes gone that is the system clock,
    // which is then put back.
    Clock& previous = install_clock(probe);
    EXPECT_EQ(&previous, &system_clock());
    install_clock(previous);
}

TEST(SystemClockTest, NeverRunsBackwards) {
    std::uint32_t first = GetTickCount();
    Sleep(1);
    std::uint32_t second = GetTickCount();
    // If the clock ran backwards, the unsigned difference would wrap to 0x80000000 or more; a
    // forward step across the 32-bit wrap still gives a small difference.
    EXPECT_LT(second - first, 0x80000000u);
}

} // namespace
} // namespace platform
