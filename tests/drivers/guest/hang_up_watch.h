// When the kernel tells a descriptor of the lab's own that a device hung up.
#pragma once

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace lab {

// The descriptor is closed at once after the hang-up, so that it does not hold the device's
// name.
class HangUpWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit HangUpWatch(const std::string& path)
        : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)),
          m_thread([this] { watch(); }) {}
    ~HangUpWatch() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    HangUpWatch(const HangUpWatch&) = delete;
    HangUpWatch& operator=(const HangUpWatch&) = delete;

    bool opened() const { return m_fd >= 0; }
    // Waits for the thread; the moment of the hang-up, if it came.
    std::optional<Clock::time_point> hang_up() {
        if (m_thread.joinable())
            m_thread.join();
        return m_seen ? std::optional(m_at) : std::nullopt;
    }

private:
    void watch() {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (m_fd >= 0 && !m_stop && Clock::now() < end) {
            pollfd watched{m_fd, POLLIN, 0};
            if (poll(&watched, 1, 50) > 0 && (watched.revents & (POLLHUP | POLLERR)) != 0) {
                m_at = Clock::now();
                m_seen = true;
                break;
            }
        }
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    bool m_seen = false;
    Clock::time_point m_at{};
    std::thread m_thread;
};

} // namespace lab
