// Runs zelt-sim for a test.
#include "tests/e2e/support/sim_process.h"

#include "tests/e2e/support/wait_for.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace e2e {

std::string sim_program() {
    return ZELT_SIM_PROGRAM;
}

// The entry is ports_dir/comN and the log sits in the same folder. wait_ready and log() read
// files, not the child's output.
SimProcess::SimProcess(const std::string& ports_dir, int com_number,
                       std::vector<std::string> options)
    : m_entry(ports_dir + "/com" + std::to_string(com_number)),
      m_log_path(ports_dir + "/zelt-sim.log") {
    test_support::Launch launch;
    launch.argv = {
        sim_program(), "--ports-dir", ports_dir,      "--com", std::to_string(com_number),
        "--log",       m_log_path,    "--watch-stdin"};
    launch.argv.insert(launch.argv.end(), options.begin(), options.end());
    launch.in = test_support::Stream::pipe(); // the simulator leaves at the end of its input
    launch.out = test_support::Stream::null();
    // The simulator ends with the test, even if the test is killed.
    launch.parent_death_signal = SIGTERM;
    m_child.start(launch);
}

SimProcess::~SimProcess() {
    stop();
}

// lstat counts the symlink itself, whether or not its target can be opened yet.
bool SimProcess::wait_ready() const {
    return wait_for([&] {
        struct stat info;
        return lstat(m_entry.c_str(), &info) == 0;
    });
}

std::string SimProcess::log() const {
    std::ifstream file(m_log_path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool SimProcess::wait_log(const std::string& text, int times) const {
    return wait_for([&] {
        std::string all = log();
        int found = 0;
        // The search resumes one past each match, so overlapping occurrences also count.
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++found;
        return found >= times;
    });
}

int SimProcess::stop(int signal) {
    // Returns -1 if the child never started or has already exited, so the destructor's stop()
    // after a test's own stop() does nothing.
    if (m_child.pid() <= 0 || m_child.exit_status())
        return -1;
    if (signal != 0)
        m_child.signal(signal);
    // Closing standard input is what ends the simulator run with --watch-stdin, and it is done for
    // every signal as well.
    m_child.close_input();
    // A child still running after the deadline is killed, and that status is returned.
    if (!m_child.wait(kGenerousDeadline))
        return m_child.stop(SIGKILL).code();
    return m_child.exit_status()->code();
}

} // namespace e2e
