// The clock behind GetTickCount and Sleep, replaceable so that tests wait without sleeping.
#pragma once

#include <cstdint>

namespace platform {

// What a pause on a descriptor watches for.
enum class Watch { input, room, input_or_room };

// How a pause on a descriptor ended.
enum class DeviceWait {
    input,           // the descriptor has input to read
    room,            // the descriptor takes output again (only when watched for)
    nothing_arrived, // the time passed with the descriptor watched throughout, and nothing came
    time_passed,     // the time passed without watching the descriptor (or not throughout)
    hang_up,         // the descriptor hung up or failed
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, wrapping after 2^32; what GetTickCount returns.
    virtual std::uint32_t tick_count() = 0;
    // What Sleep does: 0 yields, else waits at least that long.
    virtual void sleep(std::uint32_t milliseconds) = 0;
    // Pauses until `fd` has input to read (or takes output again, when watched for), or hangs
    // up (which wins over input left unread), or `milliseconds` have passed; a negative fd
    // names no descriptor and the pause lasts the whole time. A signal does not shorten it.
    // The default lets the time pass through sleep(), so that a clock whose time is not the
    // real one moves on and a wait on its tick count always ends; the system clock blocks in
    // poll() on the descriptor.
    virtual DeviceWait wait_for_device(int fd, Watch watch, std::uint32_t milliseconds);
};

// The real monotonic clock; the default.
Clock& system_clock();

// Installs a clock for the whole process and returns the previous one. Never null.
Clock& install_clock(Clock& clock);
// The clock installed now: the system clock unless another was installed.
Clock& clock_for_timing();

// A clock that moves only when told to, or by the amount each sleep asks for.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::uint32_t start = 0) : m_now(start) {}
    std::uint32_t tick_count() override;
    // Advances by the requested time; Sleep(0) advances by m_yield_step (0 unless set).
    void sleep(std::uint32_t milliseconds) override;
    void advance(std::uint32_t milliseconds) { m_now += milliseconds; }
    void set(std::uint32_t now) { m_now = now; }
    // Added on every tick_count read, so that busy loops make progress (default 0).
    void set_auto_step(std::uint32_t step) { m_auto_step = step; }
    void set_yield_step(std::uint32_t step) { m_yield_step = step; }
    // How many times sleep was called.
    std::uint32_t sleeps() const { return m_sleeps; }

private:
    std::uint32_t m_now;
    std::uint32_t m_auto_step = 0;
    std::uint32_t m_yield_step = 0;
    std::uint32_t m_sleeps = 0;
};

// Installs a clock for the life of the scope.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : m_previous(install_clock(clock)) {}
    ~ScopedClock() { install_clock(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock& m_previous;
};

} // namespace platform
