// Running zelt-read for a test.
#include "zelt_read_process.h"

#include "wait_for.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelt_read_test {
namespace {

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int count_of(const std::string& text, const std::string& part) {
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

} // namespace

ZeltReadProcess::ZeltReadProcess(std::vector<std::string> arguments, Stdout stdout_kind,
                                 unsigned long file_size_limit) {
    arguments.insert(arguments.begin(), ZELT_READ_PROGRAM);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string out_path = (m_folder.path() / "out").string();
    const std::string err_path = (m_folder.path() / "err").string();

    const pid_t parent = ::getpid();
    if (stdout_kind == Stdout::terminal) {
        m_pid = ::forkpty(&m_terminal, nullptr, nullptr, nullptr);
    } else {
        m_pid = ::fork();
    }
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(126);
        const int null_in = ::open("/dev/null", O_RDONLY);
        ::dup2(null_in, STDIN_FILENO);
        if (stdout_kind == Stdout::file) {
            const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
        }
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        if (file_size_limit != 0) {
            const rlimit limit{file_size_limit, file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (m_terminal >= 0) {
        // What the program writes to its terminal is copied to the out file.
        m_terminal_reader = std::thread([fd = m_terminal, out_path] {
            std::ofstream out(out_path, std::ios::binary);
            char buffer[4096];
            for (;;) {
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                out.write(buffer, got);
                out.flush();
            }
        });
    }
}

ZeltReadProcess::~ZeltReadProcess() {
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_terminal_reader.joinable())
        m_terminal_reader.join();
    if (m_terminal >= 0)
        ::close(m_terminal);
}

std::string ZeltReadProcess::out() const {
    return contents((m_folder.path() / "out").string());
}

std::string ZeltReadProcess::err() const {
    return contents((m_folder.path() / "err").string());
}

bool ZeltReadProcess::wait_err(const std::string& text) const {
    return e2e::wait_for([&] { return err().find(text) != std::string::npos; });
}

bool ZeltReadProcess::wait_out(const std::string& text, int times) const {
    return e2e::wait_for([&] { return count_of(out(), text) >= times; });
}

void ZeltReadProcess::signal(int number) const {
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, number);
}

std::optional<int> ZeltReadProcess::wait(std::chrono::milliseconds deadline) {
    if (m_pid <= 0)
        return std::nullopt;
    if (!m_reaped) {
        // A run ends well within a minute, even one that waits out a silent probe.
        m_reaped =
            e2e::wait_for([&] { return ::waitpid(m_pid, &m_status, WNOHANG) == m_pid; }, deadline);
        if (!m_reaped)
            return std::nullopt;
    }
    // The terminal ends when the program does; its last output is collected first.
    if (m_terminal_reader.joinable())
        m_terminal_reader.join();
    if (!WIFEXITED(m_status))
        return std::nullopt;
    return WEXITSTATUS(m_status);
}

RunResult run_zelt_read(std::vector<std::string> arguments) {
    ZeltReadProcess process(std::move(arguments));
    const std::optional<int> status = process.wait();
    return RunResult{status, process.out(), process.err()};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace zelt_read_test
