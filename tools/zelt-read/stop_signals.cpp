// Stop signals through a signalfd.
#include "tools/zelt-read/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <thread>
#include <sys/signalfd.h>
#include <unistd.h>

namespace zelt_read {
namespace {

// These are the four signals that ask a run to stop.
sigset_t stop_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&set, number);
    return set;
}

} // namespace

StopSignals::StopSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    const sigset_t set = stop_set();
    // The signals are blocked before the signalfd is made, so they wait in the queue to be read.
    // Threads started later inherit this mask.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // The descriptor is non-blocking, so the read after poll cannot hang. If it fails, m_fd stays
    // negative.
    m_fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

StopSignals::~StopSignals() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Polls for up to timeout_ms milliseconds (0 means no wait). It returns true only when a whole
// signalfd_siginfo was read, and that read consumes one signal.
bool StopSignals::take_signal(int timeout_ms) {
    if (m_fd < 0)
        return false;
    pollfd watch{m_fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, timeout_ms);
    if (ready <= 0)
        return false;
    signalfd_siginfo info{};
    return ::read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
}

bool StopSignals::requested() {
    if (!m_requested && take_signal(0))
        m_requested = true;
    return m_requested;
}

bool StopSignals::wait_until(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    // Without a signalfd, this sleeps to the deadline and never reports a stop.
    if (m_fd < 0) {
        std::this_thread::sleep_until(deadline);
        return true;
    }
    while (!requested()) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0)
            return true;
        // Rounded up, so that the wait does not end a millisecond early and spin.
        if (take_signal(static_cast<int>(std::min<long long>(left.count() + 1, 60'000))))
            m_requested = true;
    }
    return false;
}

// A poll interrupted by EINTR retries, and any other poll error returns false. When wake_fd is
// ready, the result is whether a stop signal has also come.
bool StopSignals::wait_for_signal_or(int wake_fd) {
    while (!requested()) {
        pollfd watch[2] = {{m_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        const int ready = ::poll(watch, 2, -1);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && watch[1].revents != 0)
            return requested();
    }
    return true;
}

} // namespace zelt_read
