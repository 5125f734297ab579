// The end of a run as the reading threads see it: set once by a stop signal, a full output,
// a gone reader or --until; every wait of a reading thread ends when it is set.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zelt_read {

class RunStop {
public:
    void request() {
        {
            std::lock_guard lock(m_mutex);
            m_flag.store(true);
        }
        m_changed.notify_all();
    }
    bool requested() const { return m_flag.load(); }
    // The flag itself, for loops that poll it.
    const std::atomic<bool>& flag() const { return m_flag; }

    // Waits until `deadline` or a stop; false when the run is to stop.
    bool wait_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(m_mutex);
        return !m_changed.wait_until(lock, deadline, [this] { return m_flag.load(); });
    }

private:
    std::atomic<bool> m_flag{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace zelt_read
