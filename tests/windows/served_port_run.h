// Runs a program against a COM port whose other end this process serves, as the peer that
// port_sequence.cpp expects: 'R' is answered with 90 01 at once, 'D' with 90 01 after 200 ms,
// 'F' with "FIVE!", 'S' turns it into a slow sink for the rest of the run (it then reads at most
// 256 bytes every 5 ms and answers nothing); every other byte is echoed.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class MappedPty;

struct ServedRun {
    int status = -1; // the exit code; -1 when it did not exit normally or was stopped
    bool timed_out = false;
    std::vector<std::pair<std::string, std::string>> rows; // "name<TAB>value" lines, in order
    std::string out;                                       // everything the program printed
    std::string err;
    std::string sunk; // what the peer took as a sink, after 'S'
};

// Runs `command` (program first) with the pty's master served until the program ends, or stops
// it after `deadline`. Standard error is kept; standard input is empty.
ServedRun run_served(const MappedPty& pty, const std::vector<std::string>& command,
                     std::chrono::milliseconds deadline);

} // namespace test_support
