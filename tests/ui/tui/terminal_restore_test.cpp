// The real program on a pseudo-terminal gives the terminal back in its normal modes however it
// ends: Escape, Ctrl+C, SIGTERM, and the library's fatal error, whose diagnostic held back
// during the dialog appears once the screen is given back.
#include "tests/ui/tui/program_on_pty.h"

#include "tests/support/mapped_pty.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace ui::tui::test {
namespace {

// The sequence that leaves the alternate screen under these terminal types.
constexpr const char* leave_alternate_screen = "\x1b[?1049l";

void expect_normal_modes(const termios& modes) {
    EXPECT_NE(modes.c_lflag & ICANON, 0u) << "icanon";
    EXPECT_NE(modes.c_lflag & ECHO, 0u) << "echo";
    EXPECT_NE(modes.c_lflag & ISIG, 0u) << "isig";
    EXPECT_NE(modes.c_iflag & ICRNL, 0u) << "icrnl";
}

struct EndCase {
    const char* name;
    const char* term;
    std::function<void(ProgramOnPty&)> end;
    std::function<bool(int status)> ended_as_expected;
};

class TerminalRestoreTest : public ::testing::TestWithParam<EndCase> {
protected:
    TerminalRestoreTest() {
        // COM5 names a device that is not there, so the program never reaches a real port.
        std::filesystem::create_symlink(m_folder.path() / "absent-device",
                                        m_folder.path() / "com5");
    }
    std::vector<std::string> environment(const std::string& term) const {
        return {"TERM=" + term, "COMLINK_UI=terminal", "COMLINK_PORTS=" + m_folder.path().string(),
                "HOME=" + m_folder.path().string()};
    }
    test_support::TempFolder m_folder{"zelt-tui"};
};

TEST_P(TerminalRestoreTest, ProgramGivesTheTerminalBack) {
    ProgramOnPty program(ZELT_GUI_PROGRAM, environment(GetParam().term));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for_output("Enter a port number")) << program.output();
    GetParam().end(program);
    const int status = program.wait_exit();
    EXPECT_TRUE(GetParam().ended_as_expected(status)) << "wait status " << status;
    expect_normal_modes(program.modes());
    if (std::string(GetParam().term) != "vt100") {
        EXPECT_NE(program.output().rfind(leave_alternate_screen), std::string::npos);
    }
}

bool exited_with(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}
bool killed_by(int status, int signal_number) {
    return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TerminalRestoreTest,
    ::testing::Values(EndCase{"escape", "xterm-256color", [](ProgramOnPty& p) { p.type("\x1b"); },
                              [](int status) { return exited_with(status, 0); }},
                      EndCase{"escape_without_alternate_screen", "vt100",
                              [](ProgramOnPty& p) { p.type("\x1b"); },
                              [](int status) { return exited_with(status, 0); }},
                      EndCase{"ctrl_c", "xterm-256color", [](ProgramOnPty& p) { p.type("\x03"); },
                              [](int status) { return killed_by(status, SIGINT); }},
                      EndCase{"sigterm", "xterm-256color",
                              [](ProgramOnPty& p) { p.signal(SIGTERM); },
                              [](int status) { return killed_by(status, SIGTERM); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether the tty behind fd is in exclusive mode (TIOCEXCL), which keeps every later open out.
bool exclusive(int fd) {
    int on = 0;
    return ::ioctl(fd, TIOCGEXCL, &on) == 0 && on != 0;
}

class StopSignalTest : public ::testing::TestWithParam<int> {};

// A port the program holds is released when a stop signal ends it, even though the pty stays
// open on the other side (as zelt-sim keeps it), so that the next program can open it.
TEST_P(StopSignalTest, ReleasesTheOpenPortBeforeTheProgramEnds) {
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    test_support::MappedPty pty(5);
    ProgramOnPty program(ZELT_GUI_PROGRAM,
                         {"TERM=xterm-256color", "COMLINK_UI=terminal",
                          "COMLINK_PORTS=" + pty.folder().path(), "HOME=" + pty.folder().path()});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for_output("Enter a port number")) << program.output();
    program.type("\t\r"); // Tab to Open Port, Enter presses it
    ASSERT_TRUE(program.wait_for_output("no Korvex-Zelt")) << program.output();
    ASSERT_TRUE(exclusive(pty.slave()));

    program.signal(GetParam());
    const int status = program.wait_exit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << "wait status " << status;
    EXPECT_FALSE(exclusive(pty.slave()));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(TerminalFatalErrorTest, LibraryErrorShowsThenExitGivesTheTerminalBackWithHeldDiagnostics) {
    ProgramOnPty probe(FATAL_ERROR_PROBE, {"TERM=xterm-256color"});
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(probe.wait_for_output("Library Error")) << probe.output();
    ASSERT_TRUE(probe.wait_for_output("< OK >")) << probe.output();
    EXPECT_NE(probe.output().find("Pure Virtual function called"), std::string::npos);
    EXPECT_EQ(probe.output().find("diagnostic written"), std::string::npos)
        << "held while the screen is in use";
    probe.type("\r");
    const int status = probe.wait_exit();
    EXPECT_TRUE(exited_with(status, 1)) << "wait status " << status;
    expect_normal_modes(probe.modes());
    const auto left = probe.output().rfind(leave_alternate_screen);
    const auto diagnostic = probe.output().find("diagnostic written while the screen is in use");
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(diagnostic, std::string::npos);
    EXPECT_GT(diagnostic, left) << "written after the screen was given back";
}

} // namespace
} // namespace ui::tui::test
