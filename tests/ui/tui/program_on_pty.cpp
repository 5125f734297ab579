// Running a program on a pseudo-terminal.
#include "program_on_pty.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ui::tui::test {

ProgramOnPty::ProgramOnPty(const std::string& program, const std::vector<std::string>& environment,
                           int width, int height) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(width);
    size.ws_row = static_cast<unsigned short>(height);
    const pid_t pid = forkpty(&m_master, nullptr, nullptr, &size);
    if (pid == 0) {
        for (const auto& assignment : environment)
            putenv(const_cast<char*>(assignment.c_str()));
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    m_pid = pid;
}

ProgramOnPty::~ProgramOnPty() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_master >= 0)
        close(m_master);
}

void ProgramOnPty::read_available(int timeout_ms) {
    pollfd input{m_master, POLLIN, 0};
    if (poll(&input, 1, timeout_ms) <= 0 || (input.revents & POLLIN) == 0)
        return;
    char buffer[4096];
    const ssize_t got = read(m_master, buffer, sizeof buffer);
    if (got > 0)
        m_output.append(buffer, static_cast<std::size_t>(got));
}

bool ProgramOnPty::wait_for_output(const std::string& text, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (m_output.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        read_available(50);
    }
    return true;
}

void ProgramOnPty::type(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(m_master, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno != EINTR)
            return;
        done += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
}

void ProgramOnPty::signal(int signal_number) {
    if (m_pid > 0)
        kill(m_pid, signal_number);
}

int ProgramOnPty::wait_exit(std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (m_pid > 0) {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            // What it wrote last is still in the pty.
            for (std::size_t before = 0; before != m_output.size();) {
                before = m_output.size();
                read_available(0);
            }
            return status;
        }
        if (std::chrono::steady_clock::now() >= until)
            return -1;
        read_available(20);
    }
    return -1;
}

termios ProgramOnPty::modes() const {
    termios modes{};
    tcgetattr(m_master, &modes);
    return modes;
}

} // namespace ui::tui::test
