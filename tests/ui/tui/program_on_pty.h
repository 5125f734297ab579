// A program run as the foreground job of a fresh pseudo-terminal, as a shell would run it: the
// test reads what it draws, types at it, signals it and, once it has ended, reads the terminal
// modes it left behind.
#pragma once

#include "tests/support/child_process.h"

#include <chrono>
#include <string>
#include <termios.h>
#include <vector>

namespace ui::tui::test {

class ProgramOnPty {
public:
    // Starts program with the environment variables added to this process's; width x height.
    ProgramOnPty(const std::string& program, const std::vector<std::string>& environment,
                 int width = 100, int height = 30);
    ~ProgramOnPty();
    ProgramOnPty(const ProgramOnPty&) = delete;
    ProgramOnPty& operator=(const ProgramOnPty&) = delete;

    bool started() const { return m_child.terminal_fd() >= 0; }
    // Reads until the output holds text; false when the deadline passes first.
    bool wait_for_output(const std::string& text,
                         std::chrono::milliseconds deadline = std::chrono::seconds(20));
    const std::string& output() const { return m_output; }
    void type(const std::string& bytes);
    void signal(int signal_number);
    // Waits for the program to end, reading its last output; the wait status, -1 on time-out.
    int wait_exit(std::chrono::milliseconds deadline = std::chrono::seconds(20));
    // The modes of the terminal now.
    termios modes() const;

private:
    void read_available(int timeout_ms);

    test_support::ChildProcess m_child; // the terminal's master stays open once it has ended
    std::string m_output;
};

} // namespace ui::tui::test
