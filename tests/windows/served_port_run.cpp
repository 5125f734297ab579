// The peer loop: the program's output and the pty's master in one poll, bounded in time.
#include "tests/windows/served_port_run.h"

#include "tests/support/child_process.h"
#include "tests/support/mapped_pty.h"

#include <cerrno>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes that a 'D' request queues for the master, written once `due` has passed. Every entry is
// due 200 ms after the moment it was queued, so the deque stays sorted by `due` and the loop only
// has to look at its front.
struct DelayedReply {
    Clock::time_point due;
    std::string bytes;
};

// Loops until every byte is written. A short write moves `done` forward. A zero return, EAGAIN or
// EINTR waits 1 ms through an empty poll and tries again. Any other error returns at once and
// leaves the rest unwritten.
void write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            ::poll(nullptr, 0, 1);
        }
    }
}

// `sink` belongs to the caller, so after an 'S' it stays set for the rest of this buffer and for
// every later read. For example, "aSxy" echoes 'a', answers nothing for 'S', and appends "xy" to
// run.sunk.
void answer(int master, const char* data, ssize_t count, std::deque<DelayedReply>& delayed,
            ServedRun& run, bool& sink) {
    for (ssize_t i = 0; i < count; ++i) {
        if (sink) {
            run.sunk.push_back(data[i]);
            continue;
        }
        switch (data[i]) {
        case 'S':
            sink = true;
            break;
        case 'R':
            write_all(master, "\x90\x01");
            break;
        case 'D':
            // The due time comes from the clock when the request is handled, not when the program
            // wrote it.
            delayed.push_back({Clock::now() + std::chrono::milliseconds(200), "\x90\x01"});
            break;
        case 'F':
            write_all(master, "FIVE!");
            break;
        default:
            write_all(master, std::string(1, data[i]));
            break;
        }
    }
}

// Parses run.out only after the run. Lines are cut at '\n' and lose a trailing '\r', so CRLF
// output parses too. Each line splits at its first tab, and a line with no tab makes no row. For
// example, "a\tb\tc\r\n" gives ("a", "b\tc"). The last line counts even without a newline.
void split_rows(ServedRun& run) {
    std::size_t start = 0;
    while (start < run.out.size()) {
        std::size_t end = run.out.find('\n', start);
        if (end == std::string::npos)
            end = run.out.size();
        std::string line = run.out.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            run.rows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        start = end + 1;
    }
}

} // namespace

ServedRun run_served(const MappedPty& pty, const std::vector<std::string>& command,
                     std::chrono::milliseconds deadline) {
    ServedRun run;
    Launch launch;
    launch.argv = command;
    launch.in = Stream::null();
    launch.out = Stream::pipe();
    launch.err = Stream::pipe();
    launch.own_process_group = true;
    ChildProcess child;
    // A non-empty string from start means the launch failed, and the run comes back with status
    // -1, timed_out false and no rows.
    if (!child.start(launch).empty())
        return run;
    const int out_fd = child.output_fd();
    const int err_fd = child.error_fd();

    const Clock::time_point end = Clock::now() + deadline;
    std::deque<DelayedReply> delayed;
    bool out_open = true;
    bool err_open = true;
    char buffer[4096];
    bool exited = false;
    bool sink = false;
    while (out_open || err_open) {
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            run.timed_out = true;
            break;
        }
        // Due replies go out before each poll, so a delayed reply is at most about one 5 ms poll
        // late.
        while (!delayed.empty() && delayed.front().due <= now) {
            write_all(pty.master(), delayed.front().bytes);
            delayed.pop_front();
        }
        // poll skips entries whose fd is negative, so a closed pipe stays in the array without
        // being waited on.
        pollfd fds[3] = {{pty.master(), POLLIN, 0},
                         {out_open ? out_fd : -1, POLLIN, 0},
                         {err_open ? err_fd : -1, POLLIN, 0}};
        ::poll(fds, 3, 5);
        if ((fds[0].revents & POLLIN) != 0) {
            // In sink mode at most 256 bytes are taken per pass of a loop that polls every 5 ms.
            // That keeps the peer slower than the program's writes, so they back up on the pty.
            ssize_t n = ::read(pty.master(), buffer, sink ? 256 : sizeof buffer);
            if (n > 0)
                answer(pty.master(), buffer, n, delayed, run, sink);
        }
        // Helpers the program started (Wine's services) may keep its output open after it ends.
        if (!exited && child.try_wait()) {
            // Once the child has been reaped, both pipes become non-blocking and are drained until
            // a read returns nothing or fails. The loop then ends without waiting for end-of-file.
            exited = true;
            ::fcntl(out_fd, F_SETFL, O_NONBLOCK);
            ::fcntl(err_fd, F_SETFL, O_NONBLOCK);
            for (int fd : {out_fd, err_fd}) {
                ssize_t n;
                while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                    (fd == out_fd ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
            }
            break;
        }
        for (int i : {1, 2}) {
            // POLLHUP counts as ready so a closed write end gets read, returns 0, and marks that
            // stream closed.
            if ((fds[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            std::string& sink = i == 1 ? run.out : run.err;
            if (n > 0)
                sink.append(buffer, static_cast<std::size_t>(n));
            else
                (i == 1 ? out_open : err_open) = false;
        }
    }
    // Only a child still running at the deadline is killed. One that has already been reaped is
    // not signalled again.
    if (!exited && run.timed_out)
        child.stop(SIGKILL);
    // Reaps the child in every case: after the kill, after both pipes closed, or after an exit
    // seen above.
    const std::optional<ExitStatus> status = child.wait(std::chrono::hours(24));
    if (!run.timed_out && status)
        run.status = status->code();
    split_rows(run);
    return run;
}

} // namespace test_support
