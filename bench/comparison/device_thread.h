// The device on the far side of the pty, played by a thread on the master: it answers
// commands as the simulated probe does (sim's reply model, at 25.0 degrees), at once or at the
// pace of a 9600-baud line, drains what is sent, or floods bytes.
#pragma once

#include "sim/probe_model.h"

#include <atomic>
#include <cstddef>
#include <thread>

namespace comparison {

enum class DeviceMode {
    silent,         // takes nothing, sends nothing
    answer_at_once, // the probe's reply to each command byte, as soon as it is seen
    answer_at_9600, // the same, each byte when a 9600-baud line would have delivered it
    drain,          // reads everything the port sends
    flood,          // sends `flood_bytes` as fast as the pty takes them
};

// The binary reading's two bytes answer 'B'; bytes of ten bits each way, the command's own
// byte first.
inline constexpr long k_reply_bytes = 2;
inline constexpr long k_byte_time_ns = 1'041'667; // 10 bits at 9600 baud

class DeviceThread {
public:
    DeviceThread(int master, DeviceMode mode, std::size_t flood_bytes = 0);
    ~DeviceThread();
    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

    std::size_t bytes_taken() const { return m_taken.load(); }

private:
    void run();
    void answer(bool paced);
    void drain();
    void flood();
    // Waits for `events` on the master up to `timeout_ns` (negative: no limit); false on stop.
    bool wait_master(short events, long timeout_ns);

    int m_master;
    DeviceMode m_mode;
    sim::ProbeModel m_probe;
    std::size_t m_flood_bytes;
    int m_stop_fd = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::size_t> m_taken{0};
    std::thread m_thread;
};

} // namespace comparison
