// The peer thread's loops; ppoll gives it sub-millisecond pacing.
#include "bench/comparison/device_thread.h"

#include <cerrno>
#include <ctime>
#include <deque>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace comparison {
namespace {

constexpr std::size_t k_chunk = 64u << 10;

// ProbeSettings whose list of temperatures holds 25.0 alone.
sim::ProbeSettings at_25_degrees() {
    sim::ProbeSettings settings;
    settings.temperatures = {25.0};
    return settings;
}

// Monotonic nanoseconds, the time base for the due times in answer().
long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000L + now.tv_nsec;
}

} // namespace

// m_thread is declared last, so it is constructed last. By the time run() starts, the eventfd, the
// probe and every other member already exist; moving that member up would start the thread on
// uninitialized state.
DeviceThread::DeviceThread(int master, DeviceMode mode, std::size_t flood_bytes)
    : m_master(master), m_mode(mode), m_probe(at_25_degrees()), m_flood_bytes(flood_bytes),
      m_stop_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_thread([this] { run(); }) {}

// The flag is set before the eventfd is signalled, so the woken thread sees it. The thread is
// joined before the eventfd is closed, so it never polls a closed descriptor.
DeviceThread::~DeviceThread() {
    m_stopping = true;
    std::uint64_t one = 1;
    if (write(m_stop_fd, &one, sizeof one) < 0) {
        // The flag alone stops the thread at its next wake-up.
    }
    m_thread.join();
    close(m_stop_fd);
}

void DeviceThread::run() {
    switch (m_mode) {
    case DeviceMode::silent:
        // With no events asked of the master, only the stop eventfd ends this wait.
        wait_master(0, -1);
        return;
    case DeviceMode::answer_at_once:
        answer(false);
        return;
    case DeviceMode::answer_at_9600:
        answer(true);
        return;
    case DeviceMode::drain:
        drain();
        return;
    case DeviceMode::flood:
        flood();
        return;
    }
}

// Returns false on stop or on a ppoll error other than EINTR. A time-out or a ready master returns
// true. A timeout of 1,500,000,000 ns becomes {1 s, 500,000,000 ns}, and a negative timeout passes
// null, which means no limit.
bool DeviceThread::wait_master(short events, long timeout_ns) {
    pollfd watch[2] = {{m_master, events, 0}, {m_stop_fd, POLLIN, 0}};
    timespec limit{timeout_ns / 1'000'000'000L, timeout_ns % 1'000'000'000L};
    int ready = ppoll(watch, 2, timeout_ns < 0 ? nullptr : &limit, nullptr);
    if (ready < 0 && errno != EINTR)
        return false;
    return !m_stopping;
}

void DeviceThread::answer(bool paced) {
    // Due time and byte of each reply byte not yet sent, in order.
    std::deque<std::pair<long, char>> due;
    char commands[256];
    for (;;) {
        long wait_ns = -1;
        if (!due.empty())
            wait_ns = std::max(0L, due.front().first - now_ns());
        if (!wait_master(POLLIN, wait_ns))
            return;
        ssize_t got = read(m_master, commands, sizeof commands);
        for (ssize_t i = 0; i < got; ++i) {
            long seen = now_ns();
            m_taken += 1;
            const std::string reply = m_probe.reply_to(static_cast<unsigned char>(commands[i]));
            for (std::size_t b = 0; b < reply.size(); ++b) {
                // The command needs one byte time on the wire, each reply byte one more.
                long at = paced ? seen + static_cast<long>(b + 2) * k_byte_time_ns : seen;
                due.emplace_back(at, reply[b]);
            }
        }
        // Every byte now due is written one at a time. A failed write leaves that byte at the
        // front to be tried after the next wait.
        while (!due.empty() && due.front().first <= now_ns()) {
            if (write(m_master, &due.front().second, 1) != 1)
                break;
            due.pop_front();
        }
    }
}

void DeviceThread::drain() {
    std::vector<char> buffer(k_chunk);
    for (;;) {
        ssize_t got = read(m_master, buffer.data(), buffer.size());
        if (got > 0) {
            m_taken += static_cast<std::size_t>(got);
            continue;
        }
        // The master is read until a read returns nothing, and only then does the thread wait for
        // input.
        if (!wait_master(POLLIN, -1))
            return;
    }
}

void DeviceThread::flood() {
    std::vector<char> buffer(k_chunk, 'x');
    std::size_t sent = 0;
    while (sent < m_flood_bytes) {
        std::size_t count = std::min(buffer.size(), m_flood_bytes - sent);
        ssize_t put = write(m_master, buffer.data(), count);
        if (put > 0) {
            sent += static_cast<std::size_t>(put);
            continue;
        }
        // A write that makes no progress waits for room. After flood_bytes are sent, the thread
        // only waits for stop.
        if (!wait_master(POLLOUT, -1))
            return;
    }
    wait_master(0, -1);
}

} // namespace comparison
