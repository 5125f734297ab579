// fork/exec with pipes, waiting with a deadline and stopping.
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace lab {

// Destruction stops any running child and closes the owner's pipe ends.
ChildProcess::~ChildProcess() {
    stop();
}

// Takes the pid and descriptors and leaves -1 in the source, so its destructor's stop does
// nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_input(std::exchange(other.m_input, -1)),
      m_output(std::exchange(other.m_output, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child this object already holds is stopped before another is taken over.
        stop();
        m_pid = std::exchange(other.m_pid, -1);
        m_input = std::exchange(other.m_input, -1);
        m_output = std::exchange(other.m_output, -1);
    }
    return *this;
}

std::string ChildProcess::start(const std::vector<std::string>& argv, Streams streams,
                                const std::string& log_path) {
    int to_child[2] = {-1, -1};
    int from_child[2] = {-1, -1};
    int log_fd = -1;
    if (streams == Streams::piped) {
        // O_CLOEXEC keeps the parent's pipe ends out of the executed program; the dup2 copies on
        // 0, 1 and 2 do not carry the flag.
        if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
            return std::string("pipe: ") + std::strerror(errno);
    } else {
        // Created with mode 0644 if missing; O_APPEND adds to what earlier runs wrote.
        log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log_fd < 0)
            return "cannot open " + log_path + ": " + std::strerror(errno);
    }
    // Pointers into the argv strings, ended by the null entry execvp needs; they stay valid
    // because argv outlives the call.
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0)
        return std::string("fork: ") + std::strerror(errno);
    if (pid == 0) {
        if (streams == Streams::piped) {
            dup2(to_child[0], STDIN_FILENO);
            dup2(from_child[1], STDOUT_FILENO);
            dup2(from_child[1], STDERR_FILENO);
        } else {
            int null_fd = open("/dev/null", O_RDONLY);
            dup2(null_fd, STDIN_FILENO);
            dup2(log_fd, STDOUT_FILENO);
            dup2(log_fd, STDERR_FILENO);
        }
        // Its own process group, so that a stop reaches whatever it starts.
        setpgid(0, 0);
        // execvp returns only on failure; 127 then marks a command that could not run, and _exit
        // skips the parent's atexit handlers and buffered output copied by the fork.
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    m_pid = pid;
    // The parent closes the child's ends, so reading output_fd sees end of file once the child and
    // whatever holds its write end close it.
    if (streams == Streams::piped) {
        close(to_child[0]);
        close(from_child[1]);
        m_input = to_child[1];
        m_output = from_child[0];
    } else {
        close(log_fd);
    }
    return {};
}

bool ChildProcess::write_input(const std::string& text) const {
    std::size_t written = 0;
    while (written < text.size()) {
        // Loops over partial writes and retries on EINTR; an error or a zero-byte write returns
        // false.
        ssize_t put = write(m_input, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += static_cast<std::size_t>(put);
    }
    return true;
}

// Polls waitpid with WNOHANG every 20 ms until the deadline. A child killed by a signal gives 128
// plus the signal number, e.g. 137 for SIGKILL. Once reaped, the pid becomes -1 and the pipes are
// closed.
std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds deadline) {
    if (m_pid <= 0)
        return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            close_pipes();
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ChildProcess::stop() {
    if (m_pid > 0) {
        // The negative pid signals the child's whole group; the plain pid reaches the child even
        // if it has not yet moved into its own group.
        kill(-m_pid, SIGTERM);
        kill(m_pid, SIGTERM);
        if (!wait_exit(std::chrono::seconds(1))) {
            // Only after a second without an exit; the child then has 5 more seconds to be reaped.
            kill(-m_pid, SIGKILL);
            kill(m_pid, SIGKILL);
            wait_exit(std::chrono::seconds(5));
        }
    }
    // Runs even without a child, so the pipes are always closed.
    close_pipes();
}

void ChildProcess::close_pipes() {
    if (m_input >= 0)
        close(m_input);
    if (m_output >= 0)
        close(m_output);
    m_input = -1;
    m_output = -1;
}

} // namespace lab
