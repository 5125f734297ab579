// A clock that runs a whole number of times faster than real time: a sleep of n ms lasts
// n / scale real ms and the tick count moves scale times faster, so every wait keeps its
// proportions while a long run takes a fraction of the time. Sleep(0) yields. A pause on a
// descriptor is a real poll() of the scaled time, at least a millisecond.
#pragma once

#include "platform/win32/clock.h"

#include <chrono>
#include <functional>

namespace test_support {

class ScaledClock final : public platform::Clock {
public:
    explicit ScaledClock(unsigned scale);

    std::uint32_t tick_count() override;
    void sleep(std::uint32_t milliseconds) override;
    platform::DeviceWait wait_for_device(int fd, platform::Watch watch,
                                         std::uint32_t milliseconds) override;

    // Runs before every sleep and pause, on the sleeping thread: a test lets its peer catch up
    // here.
    void set_before_sleep(std::function<void()> hook) { m_before_sleep = std::move(hook); }

private:
    unsigned m_scale;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::function<void()> m_before_sleep;
};

} // namespace test_support
