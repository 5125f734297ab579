// Ctrl+C (SIGINT), SIGTERM, SIGHUP and SIGQUIT ask a run to stop: the reading in progress
// finishes, the files are complete, the ports are released. The signals stay blocked in every
// thread and are read from a signalfd, so no handler runs in the middle of a reading.
#pragma once

#include <chrono>

namespace zelt_read {

class StopSignals {
public:
    // Blocks the four signals for the calling thread and the threads it starts later, and
    // ignores SIGPIPE and SIGXFSZ so that a closed pipe or a file size limit is a write error.
    // Make it before any thread.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True once a stop signal has come; does not wait.
    bool requested();
    // Waits until `deadline` or a stop signal; false when a stop signal came.
    bool wait_until(std::chrono::steady_clock::time_point deadline);
    // Waits for a stop signal or for `wake_fd` to become readable; true when a stop signal came.
    bool wait_for_signal_or(int wake_fd);

private:
    bool take_signal(int timeout_ms);

    int m_fd = -1;
    bool m_requested = false;
};

} // namespace zelt_read
