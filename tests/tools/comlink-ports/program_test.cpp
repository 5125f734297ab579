// The comlink-ports program: help and version on standard output, errors on standard error,
// and the documented exit codes.
#include "tests/support/program_run.h"
#include "zelt_version.h"

#include <gtest/gtest.h>

namespace {

using test_support::run_program;

// Each row runs the built program once and checks its exit status, the start of standard output
// and the start of standard error. A row whose err is empty also requires standard error to be
// wholly empty.
TEST(ComlinkPortsProgram, HelpVersionAndExitCodes) {
    struct Row {
        std::vector<std::string> arguments;
        int status;
        std::string out; // the start of standard output
        std::string err; // the start of standard error
    };
    const Row rows[] = {
        {{"--help"}, 0, "Serial ports for COMLINK programs", ""},
        {{"map", "--help"}, 0, "make COMN open DEVICE", ""},
        {{"--version"}, 0, std::string("comlink-ports ") + ZELT_VERSION_STRING + "\n", ""},
        {{"frobnicate"}, 64, "", "comlink-ports: "},
        {{"map", "5"}, 64, "", "comlink-ports: DEVICE is required"},
        {{"doctor", "/etc/passwd"}, 1, "  X device  /etc/passwd: not a terminal device", ""},
        {{"list"}, 0, "Serial devices:\n", ""},
    };
    for (const Row& row : rows) {
        auto run = run_program(COMLINK_PORTS_PROGRAM, row.arguments);
        std::string name = testing::PrintToString(row.arguments);
        EXPECT_EQ(run.status, row.status) << name << "\n" << run.out << run.err;
        // rfind(prefix, 0) returns 0 only when the text begins with prefix, so an empty expected
        // prefix matches any output.
        EXPECT_EQ(run.out.rfind(row.out, 0), 0u) << name << "\n" << run.out;
        EXPECT_EQ(run.err.rfind(row.err, 0), 0u) << name << "\n" << run.err;
        if (row.err.empty()) {
            EXPECT_EQ(run.err, "") << name;
        }
    }
    // --help is run again to require that every subcommand and the exit-code section appear
    // somewhere in the text, not only at its start.
    auto help = run_program(COMLINK_PORTS_PROGRAM, {"--help"});
    for (const char* command : {"list", "map", "unmap", "doctor", "udev-rule", "Exit codes: 0"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
}

} // namespace
