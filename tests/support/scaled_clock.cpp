// The sped-up clock.
#include "tests/support/scaled_clock.h"

#include <algorithm>
#include <thread>

namespace test_support {

// A scale of zero becomes one, so the divisions in sleep and wait_for_device never divide by zero,
// and the clock then runs at real speed.
ScaledClock::ScaledClock(unsigned scale) : m_scale(scale == 0 ? 1 : scale) {}

std::uint32_t ScaledClock::tick_count() {
    auto elapsed = std::chrono::steady_clock::now() - m_start;
    auto real_us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    // Real microseconds are multiplied by the scale and then divided by 1000 to give scaled
    // milliseconds: at scale 10, 2500 real microseconds read as 25 ticks.
    return static_cast<std::uint32_t>(real_us * m_scale / 1000);
}

void ScaledClock::sleep(std::uint32_t milliseconds) {
    if (m_before_sleep)
        m_before_sleep();
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    // Converting through microseconds keeps short sleeps from vanishing: sleep(7) at scale 10
    // lasts 700 real microseconds rather than rounding down to 0 ms.
    std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 1000ull / m_scale));
}

platform::DeviceWait ScaledClock::wait_for_device(int fd, platform::Watch watch,
                                                  std::uint32_t milliseconds) {
    if (m_before_sleep)
        m_before_sleep();
    // Integer division can reach zero (5 ms at scale 10 gives 0), so the floor of 1 ms keeps a
    // short pause from becoming no wait at all.
    std::uint32_t real_ms = std::max<std::uint32_t>(1, milliseconds / m_scale);
    return platform::system_clock().wait_for_device(fd, watch, real_ms);
}

} // namespace test_support
