// A child process of a test or benchmark: a program started with its arguments, environment
// and standard streams, or a function run in a forked copy of the test; waited for with a
// deadline, signalled, and always reaped. Every descriptor it opens in the parent is
// close-on-exec and closed by the time the object goes.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace test_support {

// Where one standard stream of the child goes.
struct Stream {
    enum class Kind {
        inherit,     // the parent's own
        null,        // /dev/null
        pipe,        // a pipe whose other end the parent holds
        file,        // a file, made or truncated (appended to with `append`)
        terminal,    // the slave of a new pty that becomes the child's controlling terminal
        same_as_out, // standard error only: wherever standard output goes
    };
    Kind kind = Kind::inherit;
    std::string path;
    bool append = false;

    static Stream inherit() { return {}; }
    static Stream null() { return {Kind::null, {}, false}; }
    static Stream pipe() { return {Kind::pipe, {}, false}; }
    static Stream file(std::string path) { return {Kind::file, std::move(path), false}; }
    static Stream append_to(std::string path) { return {Kind::file, std::move(path), true}; }
    static Stream terminal() { return {Kind::terminal, {}, false}; }
    static Stream same_as_out() { return {Kind::same_as_out, {}, false}; }
};

struct Launch {
    // argv[0] is the program: a path, or a name looked up in PATH. Unused by start_forked.
    std::vector<std::string> argv;
    // "NAME=value" entries set in the child's copy of this process's environment.
    std::vector<std::string> set_environment;
    // Names removed from it.
    std::vector<std::string> unset_environment;
    Stream in;
    Stream out;
    Stream err;
    // The child leads a process group of its own, so signals reach whatever it starts.
    bool own_process_group = false;
    // The signal the child gets when the thread that started it ends (0: none), so that it
    // never outlives a test that dies.
    int parent_death_signal = 0;
    // RLIMIT_FSIZE in bytes (0: unchanged).
    unsigned long file_size_limit = 0;
    // The size of the pty when a stream is `terminal`.
    unsigned short terminal_columns = 80;
    unsigned short terminal_rows = 24;
};

// How a reaped child ended.
struct ExitStatus {
    int wait_status = 0; // as waitpid gives it
    rusage usage{};      // the child's own CPU time and memory

    bool exited() const;
    // The exit code, or -1 when it did not exit by itself.
    int code() const;
    // The signal that ended it, or 0.
    int signal() const;
    // True when it exited with code 0.
    bool ok() const { return code() == 0; }
};

class ChildProcess {
public:
    ChildProcess() = default;
    // Stops the child if it still runs (see stop()) and closes every descriptor.
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts launch.argv. Empty on success; otherwise why it could not start, a failed exec
    // included (the child is then already reaped).
    std::string start(const Launch& launch);
    // Forks and runs `body` in the child with the streams of `launch`; the child ends with
    // _exit(body(report_fd)). What the body writes to report_fd is read by read_report().
    std::string start_forked(const std::function<int(int report_fd)>& body,
                             const Launch& launch = {});

    pid_t pid() const { return m_pid; }
    // True while the child has not ended; reaps it when it has.
    bool running();
    // The parent's ends of the `pipe` streams and the pty's master; -1 where there is none.
    int input_fd() const { return m_input; }
    int output_fd() const { return m_output; }
    int error_fd() const { return m_error; }
    int terminal_fd() const { return m_terminal; }

    // Writes all of `text` to the child's input pipe; false when it is gone.
    bool write_input(const std::string& text) const;
    // Closes the input pipe: the child reads the end of its input.
    void close_input();
    // Reads the forked body's report to its end (blocks until the child closes it or ends).
    std::string read_report();
    // Sends `signal` to the child (and its group when it leads one) while it is not reaped.
    void signal(int number) const;

    // Reaps the child once it has ended within `deadline`; nothing while it still runs.
    std::optional<ExitStatus> wait(std::chrono::milliseconds deadline);
    // The same without waiting.
    std::optional<ExitStatus> try_wait() { return wait(std::chrono::milliseconds(0)); }
    // Sends `first_signal`, waits `grace`, then SIGKILL; reaps the child and closes the pipes.
    ExitStatus stop(int first_signal = SIGTERM,
                    std::chrono::milliseconds grace = std::chrono::seconds(1));
    // How the child ended, once reaped.
    const std::optional<ExitStatus>& exit_status() const { return m_exit; }

private:
    std::string launch(const Launch& launch, const std::function<int(int)>* body);
    void close_descriptors();

    pid_t m_pid = -1;
    bool m_group = false;
    int m_input = -1;
    int m_output = -1;
    int m_error = -1;
    int m_terminal = -1;
    int m_report = -1;
    std::optional<ExitStatus> m_exit;
};

} // namespace test_support
