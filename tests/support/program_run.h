// Programs and forked functions run to their end as child processes, with what they printed
// or reported collected.
#pragma once

#include "tests/support/child_process.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// What a program printed, and how it ended.
struct ProgramRun {
    int status = -1; // the exit code; -1 when it did not exit normally or did not start
    std::string out;
    std::string err;
    std::string start_error; // why it did not start; empty when it did
};

// Runs `launch` to its end. Standard output and error left to inherit are captured; `input`,
// when given, is written to standard input, which is /dev/null otherwise when left to inherit.
// The child is killed after `deadline`.
ProgramRun run(Launch launch, const std::optional<std::string>& input = std::nullopt,
               std::chrono::milliseconds deadline = std::chrono::seconds(120));

// What a forked body reported, and how it ended.
struct ForkedRun {
    ExitStatus exit;
    std::string report;
    std::string start_error;
};

// Runs `body` in a forked child to its end (see ChildProcess::start_forked).
ForkedRun run_forked(const std::function<int(int report_fd)>& body);

// Runs `program` with `arguments`, standard input empty, both outputs captured.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments);

} // namespace test_support
