// fork and exec with every string and descriptor prepared before the fork, so that the child
// makes only async-signal-safe calls, as a child of a threaded test must.
#include "tests/support/child_process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

// The process's current environment, which child_environment copies from.
extern char** environ;

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

// Closes only a valid descriptor and always leaves -1, so repeated calls on the same variable do
// nothing.
void close_fd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// This process's environment with the launch's changes.
std::vector<std::string> child_environment(const Launch& launch) {
    std::vector<std::string> entries;
    // The text before the first '='; an entry without '=' gives the whole entry, since find
    // returns npos.
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    // An inherited name is dropped when it is unset or when set_environment sets it; the set
    // entries are appended afterwards, so inherited "A=1" with "A=2" set leaves one A=2 at the
    // end.
    auto changed = [&](const std::string& name) {
        for (const std::string& unset : launch.unset_environment)
            if (unset == name)
                return true;
        for (const std::string& set : launch.set_environment)
            if (name_of(set) == name)
                return true;
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!changed(name_of(*entry)))
            entries.emplace_back(*entry);
    entries.insert(entries.end(), launch.set_environment.begin(), launch.set_environment.end());
    return entries;
}

// The pointers point into `words`, so they stay valid only while it lives unchanged; the trailing
// nullptr ends the list as exec requires.
std::vector<char*> pointers_to(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// One standard stream, ready before the fork: the descriptor the child takes as its own, or a
// file it opens.
struct PreparedStream {
    int child_fd = -1; // dup2'd onto the standard descriptor
    // The end the parent keeps for a pipe stream; -1 otherwise.
    int parent_fd = -1;
    // Points into the Stream's own string, so it is valid only while the Launch is.
    const char* path = nullptr;
    int open_flags = 0;
};

// Returns an empty string on success, else a message; inherit and same_as_out prepare nothing
// here, since same_as_out is applied with dup2 after the other streams are installed.
std::string prepare(const Stream& stream, bool is_input, int terminal_slave,
                    PreparedStream& prepared) {
    switch (stream.kind) {
    case Stream::Kind::inherit:
    case Stream::Kind::same_as_out:
        return {};
    case Stream::Kind::null:
        prepared.path = "/dev/null";
        prepared.open_flags = is_input ? O_RDONLY : O_WRONLY;
        return {};
    case Stream::Kind::file:
        prepared.path = stream.path.c_str();
        // Output files are created, and truncated unless `append` is set.
        prepared.open_flags =
            is_input ? O_RDONLY : O_WRONLY | O_CREAT | (stream.append ? O_APPEND : O_TRUNC);
        return {};
    case Stream::Kind::terminal:
        // Every terminal stream shares the one pty slave, which is why close_child_ends skips it
        // in its loop and closes it only once.
        prepared.child_fd = terminal_slave;
        return {};
    case Stream::Kind::pipe: {
        int ends[2];
        // Both ends are close-on-exec; dup2 onto 0, 1 or 2 gives the child a copy without that
        // flag, so only the standard descriptor survives exec.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return std::string("pipe: ") + std::strerror(errno);
        // Input: the child reads ends[0] and the parent writes ends[1]; output is the reverse.
        prepared.child_fd = is_input ? ends[0] : ends[1];
        prepared.parent_fd = is_input ? ends[1] : ends[0];
        return {};
    }
    }
    // Reached only for a Kind value outside the enum.
    return "unknown stream kind";
}

// In the child: puts one prepared stream on `target`. Async-signal-safe.
bool install(const PreparedStream& prepared, int target) {
    int fd = prepared.child_fd;
    if (prepared.path != nullptr)
        fd = ::open(prepared.path, prepared.open_flags | O_CLOEXEC, 0644);
    // With no path, a negative fd means the stream is inherited and counts as success; with a path
    // it is a failed open, and errno is left for the report.
    if (fd < 0)
        return prepared.path == nullptr; // nothing to install
    return ::dup2(fd, target) == target;
}

// What the child was doing when it failed, sent to the parent with errno.
enum Step : int { stdin_step, stdout_step, stderr_step, terminal_step, exec_step };

void report_errno_and_exit(int status_fd, Step step, int code) {
    // errno is read before write can change it.
    const int failure[2] = {step, errno};
    if (::write(status_fd, failure, sizeof failure) < 0) {
        // The parent then sees the exit code alone.
    }
    ::_exit(code);
}

// Writes to a pipe whose reader may be gone without SIGPIPE ending the process.
bool write_without_sigpipe(int fd, const char* data, std::size_t size) {
    // With SIGPIPE blocked on this thread, a closed reader gives EPIPE instead of ending the
    // process.
    sigset_t pipe_signal;
    sigset_t before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    std::size_t written = 0;
    bool broken = false;
    // Loops so that a partial write or an EINTR continues where it stopped.
    while (written < size) {
        const ssize_t put = ::write(fd, data + written, size - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            broken = errno == EPIPE;
            break;
        }
        written += static_cast<std::size_t>(put);
    }
    // The SIGPIPE raised while blocked stays pending; a zero-timeout sigtimedwait consumes it, so
    // restoring the mask does not deliver it.
    if (broken) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written == size;
}

} // namespace

bool ExitStatus::exited() const {
    // -1 marks a child reaped elsewhere, whose status is unknown, so it never counts as exited.
    return wait_status != -1 && WIFEXITED(wait_status);
}

int ExitStatus::code() const {
    return exited() ? WEXITSTATUS(wait_status) : -1;
}

int ExitStatus::signal() const {
    return wait_status != -1 && WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
}

ChildProcess::~ChildProcess() {
    stop();
}

// Members start at their defaults, so the assignment's stop and close_descriptors find nothing to
// act on.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept {
    *this = std::move(other);
}

// Stops and closes this object's own child first, then takes the other's; the other is left with
// pid -1 and no descriptors, so its destructor does nothing.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        if (m_pid > 0)
            stop();
        close_descriptors();
        m_pid = std::exchange(other.m_pid, -1);
        m_group = other.m_group;
        m_input = std::exchange(other.m_input, -1);
        m_output = std::exchange(other.m_output, -1);
        m_error = std::exchange(other.m_error, -1);
        m_terminal = std::exchange(other.m_terminal, -1);
        m_report = std::exchange(other.m_report, -1);
        m_exit = std::exchange(other.m_exit, std::nullopt);
    }
    return *this;
}

std::string ChildProcess::start(const Launch& launch) {
    // Refused because exec needs a program in argv[0].
    if (launch.argv.empty())
        return "nothing to start";
    return this->launch(launch, nullptr);
}

std::string ChildProcess::start_forked(const std::function<int(int report_fd)>& body,
                                       const Launch& launch) {
    return this->launch(launch, &body);
}

std::string ChildProcess::launch(const Launch& launch, const std::function<int(int)>* body) {
    // Starting again stops and reaps any earlier child and clears its status.
    if (m_pid > 0)
        stop();
    close_descriptors();
    m_exit.reset();

    // Everything the child needs is made here, before the fork.
    std::vector<std::string> words = launch.argv;
    std::vector<char*> argv = pointers_to(words);
    const bool changes_environment =
        !launch.set_environment.empty() || !launch.unset_environment.empty();
    std::vector<std::string> environment;
    if (changes_environment)
        environment = child_environment(launch);
    std::vector<char*> envp = pointers_to(environment);

    const Stream* streams[3] = {&launch.in, &launch.out, &launch.err};
    // One pty serves every stream that asks for a terminal.
    const bool on_terminal = std::any_of(std::begin(streams), std::end(streams),
                                         [](auto* s) { return s->kind == Stream::Kind::terminal; });
    int terminal_slave = -1;
    // Both pty ends become close-on-exec: the master never reaches the program, and the slave
    // reaches it only through dup2 onto 0 to 2 and as its controlling terminal.
    if (on_terminal) {
        winsize size{};
        size.ws_col = launch.terminal_columns;
        size.ws_row = launch.terminal_rows;
        if (::openpty(&m_terminal, &terminal_slave, nullptr, nullptr, &size) != 0)
            return std::string("openpty: ") + std::strerror(errno);
        ::fcntl(m_terminal, F_SETFD, FD_CLOEXEC);
        ::fcntl(terminal_slave, F_SETFD, FD_CLOEXEC);
    }
    PreparedStream prepared[3];
    std::string error;
    // Stops at the first failure; ends already made are closed by close_child_ends and
    // close_descriptors.
    for (int i = 0; i < 3 && error.empty(); ++i)
        error = prepare(*streams[i], i == 0, terminal_slave, prepared[i]);
    // A failed exec's errno comes back through this pipe; a successful one closes it.
    int status_pipe[2] = {-1, -1};
    // Made only for a forked body, whose report_fd is its write end.
    int report_pipe[2] = {-1, -1};
    if (error.empty() && ::pipe2(status_pipe, O_CLOEXEC) != 0)
        error = std::string("pipe: ") + std::strerror(errno);
    if (error.empty() && body != nullptr && ::pipe2(report_pipe, O_CLOEXEC) != 0)
        error = std::string("pipe: ") + std::strerror(errno);
    // The parent drops every child-side end, so the child holds the only write end of the status
    // pipe; otherwise the read below would never see end of file.
    auto close_child_ends = [&] {
        for (PreparedStream& each : prepared)
            if (each.child_fd != terminal_slave)
                close_fd(each.child_fd);
        close_fd(terminal_slave);
        close_fd(status_pipe[1]);
        close_fd(report_pipe[1]);
    };
    // Moves the parent's ends into members, where close_descriptors can close them on failure too.
    auto keep_parent_ends = [&] {
        m_input = prepared[0].parent_fd;
        m_output = prepared[1].parent_fd;
        m_error = prepared[2].parent_fd;
        m_report = report_pipe[0];
    };
    if (error.empty()) {
        // Taken before the fork so the child can check that its parent is still this process.
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0)
            error = std::string("fork: ") + std::strerror(errno);
        // Child: only async-signal-safe calls from here on.
        if (pid == 0) {
            if (launch.parent_death_signal != 0) {
                ::prctl(PR_SET_PDEATHSIG, launch.parent_death_signal);
                // If the parent ended before prctl took effect, the death signal will never come,
                // so the child gives up with 126.
                if (::getppid() != parent)
                    ::_exit(126);
            }
            if (on_terminal) {
                // setsid must come first, because TIOCSCTTY needs a session leader with no
                // controlling terminal.
                if (::setsid() < 0 || ::ioctl(terminal_slave, TIOCSCTTY, 0) != 0)
                    report_errno_and_exit(status_pipe[1], terminal_step, 126);
            } else if (launch.own_process_group) {
                ::setpgid(0, 0);
            }
            // The index is both the target descriptor and the Step reported on failure.
            for (int i = 0; i < 3; ++i)
                if (!install(prepared[i], i))
                    report_errno_and_exit(status_pipe[1], static_cast<Step>(i), 126);
            // Follows the install loop so standard error copies standard output's final target.
            if (launch.err.kind == Stream::Kind::same_as_out &&
                ::dup2(STDOUT_FILENO, STDERR_FILENO) != STDERR_FILENO)
                report_errno_and_exit(status_pipe[1], stderr_step, 126);
            if (launch.file_size_limit != 0) {
                // Soft and hard limits are both set to the same byte count.
                const rlimit limit{launch.file_size_limit, launch.file_size_limit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            // Without exec, close-on-exec never fires, so the parent's ends must be closed by
            // hand; _exit skips the forked copy's exit handlers and static destructors.
            if (body != nullptr) {
                // The parent's ends stay with the parent, so the body sees its input end.
                for (const PreparedStream& each : prepared)
                    if (each.parent_fd >= 0)
                        ::close(each.parent_fd);
                if (m_terminal >= 0)
                    ::close(m_terminal);
                ::close(status_pipe[1]);
                ::close(report_pipe[0]);
                ::_exit((*body)(report_pipe[1]));
            }
            // The program starts with no signal blocked and no descriptor of the test's but
            // its three streams.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            if (changes_environment)
                ::execvpe(argv[0], argv.data(), envp.data());
            else
                ::execvp(argv[0], argv.data());
            // Reached only when exec returned, that is, failed.
            report_errno_and_exit(status_pipe[1], exec_step, 127);
        }
        if (pid > 0) {
            m_pid = pid;
            // setsid also makes the child a group leader, so a terminal child is signalled as a
            // group.
            m_group = on_terminal || launch.own_process_group;
        }
    }
    // Runs in the parent in every case, including a failure before the fork.
    close_child_ends();
    keep_parent_ends();
    // No child was started: `error` says why.
    if (m_pid <= 0) {
        close_fd(status_pipe[0]);
        close_descriptors();
        return error;
    }
    // End of file, 0 bytes, means the write end was closed: by a successful exec, or explicitly
    // before a forked body.
    int failure[2] = {0, 0};
    ssize_t got;
    do {
        got = ::read(status_pipe[0], failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close_fd(status_pipe[0]);
    // Anything short of a full record counts as a successful start.
    if (got != static_cast<ssize_t>(sizeof failure))
        return {};
    static constexpr const char* k_steps[] = {"standard input", "standard output", "standard error",
                                              "terminal"};
    // The clamp keeps the index inside the table; a failed exec is named by the program instead.
    const int step = std::clamp(failure[0], 0, static_cast<int>(exec_step));
    std::string what = step == exec_step ? words[0] : k_steps[step];
    // Names the file of a failed stream, giving e.g. "standard output /some/file: " followed by
    // the errno text.
    if (step < terminal_step && prepared[step].path != nullptr)
        what += std::string(" ") + prepared[step].path;
    // The child has already exited; with SIGKILL, stop waits 0 ms and then reaps it with a
    // blocking wait4.
    stop(SIGKILL);
    return what + ": " + std::strerror(failure[1]);
}

bool ChildProcess::running() {
    return m_pid > 0 && !try_wait();
}

bool ChildProcess::write_input(const std::string& text) const {
    return m_input >= 0 && write_without_sigpipe(m_input, text.data(), text.size());
}

void ChildProcess::close_input() {
    close_fd(m_input);
}

// Reads until end of file or an error, then closes the descriptor, so later calls return an empty
// string at once.
std::string ChildProcess::read_report() {
    std::string text;
    char buffer[512];
    while (m_report >= 0) {
        const ssize_t got = ::read(m_report, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            close_fd(m_report);
        else
            text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

void ChildProcess::signal(int number) const {
    // Nothing is sent after reaping, when the pid may belong to another process.
    if (m_pid <= 0 || m_exit)
        return;
    // The group's leader is the child itself, so it gets the signal once either way.
    if (!m_group || ::kill(-m_pid, number) != 0)
        ::kill(m_pid, number);
}

// Polls without blocking, sleeping 1, 2, 4, 8, 16, then 20 ms between checks and never past the
// deadline; a zero deadline makes one check.
std::optional<ExitStatus> ChildProcess::wait(std::chrono::milliseconds deadline) {
    if (m_exit || m_pid <= 0)
        return m_exit;
    const auto end = Clock::now() + deadline;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        ExitStatus status;
        const pid_t done = ::wait4(m_pid, &status.wait_status, WNOHANG, &status.usage);
        if (done < 0 && errno == EINTR)
            continue;
        // ECHILD means the child was reaped elsewhere, so the status is recorded as unknown.
        if (done == m_pid || (done < 0 && errno == ECHILD)) {
            if (done < 0)
                status.wait_status = -1; // reaped elsewhere: how it ended is lost
            m_exit = status;
            return m_exit;
        }
        const auto now = Clock::now();
        if (now >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, end - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// With SIGKILL there is no grace period; after the grace, SIGKILL and a blocking wait4, which
// returns because SIGKILL cannot be caught.
ExitStatus ChildProcess::stop(int first_signal, std::chrono::milliseconds grace) {
    if (m_pid > 0 && !m_exit) {
        signal(first_signal);
        if (!wait(first_signal == SIGKILL ? std::chrono::milliseconds(0) : grace)) {
            signal(SIGKILL);
            ExitStatus status;
            if (::wait4(m_pid, &status.wait_status, 0, &status.usage) != m_pid)
                status.wait_status = -1;
            m_exit = status;
        }
    }
    close_descriptors();
    // A child never started gives status -1.
    return m_exit.value_or(ExitStatus{-1, {}});
}

void ChildProcess::close_descriptors() {
    close_fd(m_input);
    close_fd(m_output);
    close_fd(m_error);
    close_fd(m_terminal);
    close_fd(m_report);
}

} // namespace test_support
