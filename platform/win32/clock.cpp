// The real clock, the manual clock and the process-wide choice between them.
#include "platform/win32/clock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <thread>

namespace platform {
namespace {

// Signals that may cut one pause short before it lets the rest of its time pass asleep.
constexpr int k_interrupt_retries = 16;

class SteadyClock final : public Clock {
public:
    std::uint32_t tick_count() override {
        auto elapsed = std::chrono::steady_clock::now() - m_start;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        return static_cast<std::uint32_t>(ms);
    }
    void sleep(std::uint32_t milliseconds) override {
        if (milliseconds == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    DeviceWait wait_for_device(int fd, Watch watch, std::uint32_t milliseconds) override;

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

DeviceWait SteadyClock::wait_for_device(int fd, Watch watch, std::uint32_t milliseconds) {
    if (fd < 0)
        return Clock::wait_for_device(fd, watch, milliseconds);
    const short events = watch == Watch::input  ? POLLIN
                         : watch == Watch::room ? POLLOUT
                                                : POLLIN | POLLOUT;
    using std::chrono::steady_clock;
    const steady_clock::time_point end =
        steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (int interrupted = 0;; ++interrupted) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(end - steady_clock::now());
        if (left.count() <= 0)
            return DeviceWait::time_passed;
        pollfd polled{fd, events, 0};
        int ready = ::poll(&polled, 1, static_cast<int>(left.count()));
        if (ready == 0)
            return interrupted == 0 ? DeviceWait::nothing_arrived : DeviceWait::time_passed;
        // A tty that hung up has nothing more to give, whatever poll says of input.
        if (ready > 0 && (polled.revents & (POLLHUP | POLLERR)) != 0)
            return DeviceWait::hang_up;
        if (ready > 0 && (polled.revents & POLLIN) != 0)
            return DeviceWait::input;
        if (ready > 0 && (polled.revents & POLLOUT) != 0)
            return DeviceWait::room;
        // A signal goes on waiting for what is left, a few times; a call that keeps failing
        // (or a descriptor that is not open) lets the time pass without poll, so that neither
        // this loop nor its caller's spins.
        if (ready < 0 && errno == EINTR && interrupted < k_interrupt_retries)
            continue;
        std::this_thread::sleep_until(end);
        return DeviceWait::time_passed;
    }
}

std::atomic<Clock*> s_current{nullptr};

} // namespace

DeviceWait Clock::wait_for_device(int, Watch, std::uint32_t milliseconds) {
    sleep(milliseconds);
    return DeviceWait::time_passed;
}

Clock& system_clock() {
    static SteadyClock clock;
    return clock;
}

Clock& clock_for_timing() {
    Clock* clock = s_current.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : system_clock();
}

Clock& install_clock(Clock& clock) {
    Clock* previous = s_current.exchange(&clock, std::memory_order_acq_rel);
    return previous != nullptr ? *previous : system_clock();
}

std::uint32_t ManualClock::tick_count() {
    std::uint32_t now = m_now;
    m_now += m_auto_step;
    return now;
}

void ManualClock::sleep(std::uint32_t milliseconds) {
    ++m_sleeps;
    m_now += milliseconds == 0 ? m_yield_step : milliseconds;
}

} // namespace platform
