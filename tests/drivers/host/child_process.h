// A child program of the lab host: started with its output on a pipe or in a file, stopped for
// sure when its owner is done with it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lab {

class ChildProcess {
public:
    // Where the child's standard input and output go. `piped`: input and output (standard
    // error too) are pipes the owner reads and writes. `to_file`: input from /dev/null,
    // output and error appended to `log_path`.
    enum class Streams { piped, to_file };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (looked up in PATH) with the rest as its arguments. An error text on
    // failure, empty on success.
    std::string start(const std::vector<std::string>& argv, Streams streams,
                      const std::string& log_path = {});

    bool running() const { return m_pid > 0; }
    int input_fd() const { return m_input; }
    int output_fd() const { return m_output; }

    // Writes all of `text` to the child's input; false when the pipe is gone.
    bool write_input(const std::string& text) const;
    // The exit status once the child has ended within `deadline`; nothing while it runs.
    std::optional<int> wait_exit(std::chrono::milliseconds deadline);
    // SIGTERM, then SIGKILL when it has not ended within a second; reaps it.
    void stop();

private:
    void close_pipes();

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
};

} // namespace lab
