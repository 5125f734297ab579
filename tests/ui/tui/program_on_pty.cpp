// Running a program on a pseudo-terminal.
#include "tests/ui/tui/program_on_pty.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace ui::tui::test {

ProgramOnPty::ProgramOnPty(const std::string& program, const std::vector<std::string>& environment,
                           int width, int height) {
    // The pty is the program's stdin, stdout and stderr, so what it writes to standard error lands
    // in the same output as its screen, in the order written.
    test_support::Launch launch;
    launch.argv = {program};
    launch.set_environment = environment;
    launch.in = launch.out = launch.err = test_support::Stream::terminal();
    // The window size is set through unsigned short fields, so width and height are narrowed to
    // that type.
    launch.terminal_columns = static_cast<unsigned short>(width);
    launch.terminal_rows = static_cast<unsigned short>(height);
    m_child.start(launch);
}

ProgramOnPty::~ProgramOnPty() {
    m_child.stop(SIGKILL);
}

// One poll and at most one read of up to 4096 bytes; on a poll time-out, a poll error or revents
// without POLLIN nothing is read, and a failed read adds nothing.
void ProgramOnPty::read_available(int timeout_ms) {
    pollfd input{m_child.terminal_fd(), POLLIN, 0};
    if (poll(&input, 1, timeout_ms) <= 0 || (input.revents & POLLIN) == 0)
        return;
    char buffer[4096];
    const ssize_t got = read(m_child.terminal_fd(), buffer, sizeof buffer);
    if (got > 0)
        m_output.append(buffer, static_cast<std::size_t>(got));
}

bool ProgramOnPty::wait_for_output(const std::string& text, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    // The output is searched before any read, so text already received, even before this call,
    // returns true at once.
    while (m_output.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        read_available(50);
    }
    return true;
}

void ProgramOnPty::type(const std::string& bytes) {
    // write may take only part of the bytes, so the loop carries on from done; EINTR counts as
    // nothing written and retries, and any other error returns with the rest unwritten.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote =
            write(m_child.terminal_fd(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno != EINTR)
            return;
        done += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
}

void ProgramOnPty::signal(int signal_number) {
    m_child.signal(signal_number);
}

int ProgramOnPty::wait_exit(std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    // Reading in 20 ms polls while waiting keeps the program's output flowing into m_output until
    // it ends.
    while (!m_child.try_wait()) {
        if (std::chrono::steady_clock::now() >= until)
            return -1;
        read_available(20);
    }
    // What it wrote last is still in the pty.
    for (std::size_t before = 0; before != m_output.size();) {
        before = m_output.size();
        read_available(0);
    }
    // try_wait has returned true, so exit_status is expected to hold the wait status here.
    return m_child.exit_status()->wait_status;
}

termios ProgramOnPty::modes() const {
    // Zero-initialised, so if tcgetattr fails every flag reads as off rather than as left over.
    termios modes{};
    tcgetattr(m_child.terminal_fd(), &modes);
    return modes;
}

} // namespace ui::tui::test
