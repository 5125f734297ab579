// The peer loop: the program's output and the pty's master in one poll, bounded in time.
#include "served_port_run.h"

#include "mapped_pty.h"

#include <cerrno>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

struct DelayedReply {
    Clock::time_point due;
    std::string bytes;
};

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
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
        return run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        int null_in = ::open("/dev/null", O_RDONLY);
        ::dup2(null_in, 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    const Clock::time_point end = Clock::now() + deadline;
    std::deque<DelayedReply> delayed;
    bool out_open = true;
    bool err_open = true;
    char buffer[4096];
    int status = 0;
    bool exited = false;
    bool sink = false;
    while (out_open || err_open) {
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            run.timed_out = true;
            break;
        }
        while (!delayed.empty() && delayed.front().due <= now) {
            write_all(pty.master(), delayed.front().bytes);
            delayed.pop_front();
        }
        pollfd fds[3] = {{pty.master(), POLLIN, 0},
                         {out_open ? out_pipe[0] : -1, POLLIN, 0},
                         {err_open ? err_pipe[0] : -1, POLLIN, 0}};
        ::poll(fds, 3, 5);
        if ((fds[0].revents & POLLIN) != 0) {
            ssize_t n = ::read(pty.master(), buffer, sink ? 256 : sizeof buffer);
            if (n > 0)
                answer(pty.master(), buffer, n, delayed, run, sink);
        }
        // Helpers the program started (Wine's services) may keep its output open after it ends.
        if (!exited && ::waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            ::fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
            ::fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
            for (int fd : {out_pipe[0], err_pipe[0]}) {
                ssize_t n;
                while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                    (fd == out_pipe[0] ? run.out : run.err)
                        .append(buffer, static_cast<std::size_t>(n));
            }
            break;
        }
        for (int i : {1, 2}) {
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
    if (!exited) {
        if (run.timed_out)
            ::kill(-child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    if (!run.timed_out && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    split_rows(run);
    return run;
}

} // namespace test_support
