// zelt-read as a child process of a test: its arguments, its standard output and error kept
// in files, signals sent to it, and its exit awaited with a generous deadline. Standard
// output is a file, or a terminal (a pty whose output the test collects).
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace zelt_read_test {

enum class Stdout { file, terminal };

class ZeltReadProcess {
public:
    // `file_size_limit` (RLIMIT_FSIZE, bytes; 0: none) stands in for a full disk.
    explicit ZeltReadProcess(std::vector<std::string> arguments, Stdout stdout_kind = Stdout::file,
                             unsigned long file_size_limit = 0);
    // Kills the program if it still runs, and reaps it.
    ~ZeltReadProcess();
    ZeltReadProcess(const ZeltReadProcess&) = delete;
    ZeltReadProcess& operator=(const ZeltReadProcess&) = delete;

    std::string out() const;
    std::string err() const;
    // True once standard error holds `text` (polls).
    bool wait_err(const std::string& text) const;
    // True once standard output holds `text` at least `times` times (polls).
    bool wait_out(const std::string& text, int times = 1) const;
    void signal(int number) const;
    // The exit status, or nothing when the program did not end within `deadline` or ended by a
    // signal.
    std::optional<int> wait(std::chrono::milliseconds deadline = std::chrono::seconds(60));
    pid_t pid() const { return m_child.pid(); }

private:
    test_support::TempFolder m_folder{"zelt-read-run"};
    test_support::ChildProcess m_child;
    std::thread m_terminal_reader;
};

struct RunResult {
    std::optional<int> exit_status;
    std::string out;
    std::string err;
};

// Runs zelt-read to its end.
RunResult run_zelt_read(std::vector<std::string> arguments);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

} // namespace zelt_read_test
