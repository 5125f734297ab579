// Running zelt-read for a test.
#include "tests/tools/zelt-read/zelt_read_process.h"

#include "tests/e2e/support/wait_for.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zelt_read_test {
namespace {

// Reads the whole file as bytes; a file that does not exist yet reads as an empty string, so
// polling before the program has written anything simply finds nothing.
std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Counts overlapping occurrences too, because each search resumes one character after the last
// match: "aaa" holds "aa" twice.
int count_of(const std::string& text, const std::string& part) {
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

} // namespace

ZeltReadProcess::ZeltReadProcess(std::vector<std::string> arguments, Stdout stdout_kind,
                                 unsigned long file_size_limit) {
    // Both stdout kinds end in this one file, so out() reads the same path whether the program
    // wrote it directly or through the terminal copy.
    const std::string out_path = (m_folder.path() / "out").string();
    test_support::Launch launch;
    launch.argv = std::move(arguments);
    // The program path goes first, as argv[0], ahead of the test's own arguments.
    launch.argv.insert(launch.argv.begin(), ZELT_READ_PROGRAM);
    launch.in = test_support::Stream::null();
    launch.out = stdout_kind == Stdout::terminal ? test_support::Stream::terminal()
                                                 : test_support::Stream::file(out_path);
    launch.err = test_support::Stream::file((m_folder.path() / "err").string());
    launch.parent_death_signal = SIGKILL;
    launch.file_size_limit = file_size_limit;
    m_child.start(launch);
    // A non-negative terminal descriptor means the child was given a pty for standard output; only
    // then is a thread needed to drain it.
    if (m_child.terminal_fd() >= 0) {
        // What the program writes to its terminal is copied to the out file.
        m_terminal_reader = std::thread([fd = m_child.terminal_fd(), out_path] {
            std::ofstream out(out_path, std::ios::binary);
            char buffer[4096];
            for (;;) {
                // Blocks until the program writes; an interrupted read is retried, while end of
                // file or any other error ends the copy.
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                out.write(buffer, got);
                // Flushing after every chunk lets out() and wait_out() see terminal output while
                // the program is still running.
                out.flush();
            }
        });
    }
}

ZeltReadProcess::~ZeltReadProcess() {
    // The terminal's reader ends once the program has, before the terminal closes.
    m_child.signal(SIGKILL);
    // The status is discarded; this only reaps the child so the terminal closes and the reader
    // thread can return.
    m_child.wait(std::chrono::seconds(60));
    if (m_terminal_reader.joinable())
        m_terminal_reader.join();
}

std::string ZeltReadProcess::out() const {
    return contents((m_folder.path() / "out").string());
}

std::string ZeltReadProcess::err() const {
    return contents((m_folder.path() / "err").string());
}

bool ZeltReadProcess::wait_err(const std::string& text) const {
    // Rereads the whole err file on every poll until the text appears or wait_for's own deadline
    // passes.
    return e2e::wait_for([&] { return err().find(text) != std::string::npos; });
}

bool ZeltReadProcess::wait_out(const std::string& text, int times) const {
    // Matches are counted as count_of does, overlaps included.
    return e2e::wait_for([&] { return count_of(out(), text) >= times; });
}

void ZeltReadProcess::signal(int number) const {
    m_child.signal(number);
}

std::optional<int> ZeltReadProcess::wait(std::chrono::milliseconds deadline) {
    // A run ends well within a minute, even one that waits out a silent probe.
    const std::optional<test_support::ExitStatus> status = m_child.wait(deadline);
    // On a timeout the reader thread is left running, so a later wait() or the destructor still
    // joins it.
    if (!status)
        return std::nullopt;
    // The terminal ends when the program does; its last output is collected first.
    if (m_terminal_reader.joinable())
        m_terminal_reader.join();
    // A run killed by a signal gives nothing, so a signal number is never mistaken for an exit
    // code.
    if (!status->exited())
        return std::nullopt;
    return status->code();
}

// Uses the minute-long default wait; exit_status is empty if the run outlasted it or died by a
// signal, while out and err hold whatever was written by then.
RunResult run_zelt_read(std::vector<std::string> arguments) {
    ZeltReadProcess process(std::move(arguments));
    const std::optional<int> status = process.wait();
    return RunResult{status, process.out(), process.err()};
}

// getline drops each '\n' and keeps a last line without one; an empty text gives no lines, and
// "a\n\nb" gives three, the middle one empty.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace zelt_read_test
