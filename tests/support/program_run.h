// Runs a program of the build as a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct ProgramRun {
    int status = -1; // the exit code; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `arguments`, standard input empty, and waits for it.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments);

} // namespace test_support
