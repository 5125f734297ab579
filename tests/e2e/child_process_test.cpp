// The child-process helper every test and benchmark starts programs with: streams, environment,
// a failed start, descriptors kept from the child, deadlines and stops, forked functions.
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {
namespace {

// The script runs under /bin/sh -c, and every other Launch field keeps its default.
Launch shell(const std::string& script) {
    Launch launch;
    launch.argv = {"/bin/sh", "-c", script};
    return launch;
}

// In the fourth row the script writes 200000 bytes before it reads any input, so run must keep
// draining output while it writes input; wc -c then prints the count of the 200000 input bytes.
TEST(ChildProcess, RunCapturesBothOutputsAndFeedsInput) {
    // With input left empty, cat sees end of input at once and exits 0, as the last row shows; the
    // 300000-byte rows exceed a pipe's 64 KiB, so both outputs must be drained together.
    const struct {
        const char* name;
        std::string script;
        std::optional<std::string> input;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"exit code and both streams", "echo out; echo err >&2; exit 3", {}, 3, "out\n", "err\n"},
        {"input to the end", "cat; echo done >&2", "line one\nline two\n", 0,
         "line one\nline two\n", "done\n"},
        // Each stream well past a pipe's 64 KiB: a helper reading one at a time blocks.
        {"large on both streams at once",
         "head -c 300000 /dev/zero | tr '\\0' o & head -c 300000 /dev/zero | tr '\\0' e >&2; wait",
         {},
         0,
         std::string(300000, 'o'),
         std::string(300000, 'e')},
        {"large input read after large output", "head -c 200000 /dev/zero | tr '\\0' o; wc -c",
         std::string(200000, 'i'), 0, std::string(200000, 'o') + "200000\n", ""},
        {"no standard input unless given", "cat; echo $?", {}, 0, "0\n", ""},
    };
    for (const auto& row : cases) {
        const ProgramRun run = test_support::run(shell(row.script), row.input);
        EXPECT_EQ(run.start_error, "") << row.name;
        EXPECT_EQ(run.status, row.status) << row.name;
        EXPECT_EQ(run.out, row.out) << row.name;
        EXPECT_EQ(run.err, row.err) << row.name;
    }
}

TEST(ChildProcess, EnvironmentIsThisProcessesWithTheLaunchsChanges) {
    ScopedEnv kept("ZELT_CHILD_KEPT", "kept");
    ScopedEnv removed("ZELT_CHILD_REMOVED", "there");
    ScopedEnv replaced("ZELT_CHILD_REPLACED", "old");
    // ${ZELT_CHILD_REMOVED-gone} gives "gone" only when the variable is unset, so the output tells
    // a removed variable from an empty one.
    Launch launch = shell("echo \"$ZELT_CHILD_KEPT ${ZELT_CHILD_REMOVED-gone} "
                          "$ZELT_CHILD_REPLACED $ZELT_CHILD_ADDED\"");
    // set_environment both replaces an inherited value and adds a new one, and unset_environment
    // removes one; a variable the launch leaves alone passes through as it is.
    launch.set_environment = {"ZELT_CHILD_REPLACED=new", "ZELT_CHILD_ADDED=added"};
    launch.unset_environment = {"ZELT_CHILD_REMOVED"};
    EXPECT_EQ(test_support::run(launch).out, "kept gone new added\n");
}

TEST(ChildProcess, AFailedStartIsAnErrorWithNoChildLeft) {
    Launch missing;
    missing.argv = {"/nonexistent/program"};
    ChildProcess child;
    // The start error is the program as given, a colon and the system's error text; afterwards the
    // object reports an exit status and no running child.
    EXPECT_EQ(child.start(missing), "/nonexistent/program: No such file or directory");
    ASSERT_TRUE(child.exit_status().has_value());
    EXPECT_FALSE(child.running());

    // A name with no slash is looked up on the path and fails with the same text; run then reports
    // status -1.
    missing.argv = {"no-such-program-on-the-path"};
    const ProgramRun run = test_support::run(missing);
    EXPECT_EQ(run.start_error, "no-such-program-on-the-path: No such file or directory");
    EXPECT_EQ(run.status, -1);

    // The same object starts again after a failed start; an output file that cannot be opened
    // names the stream and the path.
    Launch unwritable = shell("true");
    unwritable.out = Stream::file("/nonexistent/folder/out");
    EXPECT_EQ(child.start(unwritable),
              "standard output /nonexistent/folder/out: No such file or directory");
}

TEST(ChildProcess, ThePlainDescriptorsOfTheTestStayBehind) {
    // Opened without close-on-exec, as careless code in a test might.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    // $$ is the shell's own process, so the listing shows its descriptors, expected to be only 0,
    // 1 and 2.
    const ProgramRun run = test_support::run(shell("ls /proc/$$/fd"));
    ::close(leaky);
    EXPECT_EQ(run.out, "0\n1\n2\n");
}

TEST(ChildProcess, WaitKeepsItsDeadlineAndStopEndsAChildThatIgnoresSigterm) {
    ChildProcess child;
    Launch launch = shell("trap '' TERM; echo ready; while :; do sleep 1; done");
    launch.out = Stream::pipe();
    launch.own_process_group = true;
    ASSERT_EQ(child.start(launch), "");
    // Waiting for "ready" makes sure the shell has set its trap that ignores SIGTERM before the
    // stop.
    pollfd ready{child.output_fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1);
    EXPECT_FALSE(child.wait(std::chrono::milliseconds(50)).has_value());
    EXPECT_TRUE(child.running());
    // With SIGTERM ignored for 200 ms, the child ends by SIGKILL; code() is -1 for an end by
    // signal, and the output descriptor is given up as -1.
    const ExitStatus status = child.stop(SIGTERM, std::chrono::milliseconds(200));
    EXPECT_EQ(status.signal(), SIGKILL);
    EXPECT_EQ(status.code(), -1);
    EXPECT_EQ(child.output_fd(), -1);
    EXPECT_FALSE(child.running());
}

TEST(ChildProcess, AChildStillRunningWhenItsObjectGoesIsStoppedAndReaped) {
    pid_t pid = -1;
    {
        ChildProcess child;
        // exec makes sleep itself the child, so pid is the process the destructor must end.
        Launch launch = shell("exec sleep 60");
        ASSERT_EQ(child.start(launch), "");
        pid = child.pid();
    }
    errno = 0;
    // ECHILD means no child of that pid is left, neither running nor a zombie, so the destructor
    // both stopped and reaped it.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "no zombie is left to reap";
}

TEST(ChildProcess, InputToAChildThatEndedIsRefusedWithoutSigpipe) {
    ChildProcess child;
    Launch launch = shell("exit 0");
    launch.in = Stream::pipe();
    ASSERT_EQ(child.start(launch), "");
    ASSERT_TRUE(child.wait(std::chrono::seconds(10)).has_value());
    // The test process does not ignore SIGPIPE itself, so reaching the next line shows the refused
    // write did not raise it.
    EXPECT_FALSE(child.write_input("after the end\n"));
    EXPECT_EQ(child.exit_status()->code(), 0);
}

TEST(ChildProcess, AProgramOnATerminalHasItAsItsControllingTerminal) {
    ChildProcess child;
    Launch launch = shell("test -t 0 && test -t 1 && test -t 2 && stty size && tty -s && "
                          "echo controlling");
    launch.in = launch.out = launch.err = Stream::terminal();
    // stty size prints rows, then columns, giving "33 90"; the terminal turns each LF into CR LF.
    launch.terminal_columns = 90;
    launch.terminal_rows = 33;
    ASSERT_EQ(child.start(launch), "");
    std::string shown;
    char buffer[256];
    pollfd output{child.terminal_fd(), POLLIN, 0};
    while (shown.find("controlling") == std::string::npos && ::poll(&output, 1, 10000) == 1) {
        const ssize_t got = ::read(child.terminal_fd(), buffer, sizeof buffer);
        if (got <= 0)
            break;
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(shown, "33 90\r\ncontrolling\r\n");
    ASSERT_TRUE(child.wait(std::chrono::seconds(10)).has_value());
    EXPECT_EQ(child.exit_status()->code(), 0);
}

TEST(ChildProcess, AForkedFunctionReportsAndExits) {
    const ForkedRun run = run_forked([](int report) {
        const std::string text = "from pid " + std::to_string(::getpid());
        // The function's return value becomes the child's exit code: 7 once the report is written.
        return ::write(report, text.data(), text.size()) < 0 ? 5 : 7;
    });
    EXPECT_EQ(run.start_error, "");
    EXPECT_EQ(run.exit.code(), 7);
    EXPECT_TRUE(run.report.starts_with("from pid "));
    // A pid other than the test's shows the function ran in another process.
    EXPECT_NE(run.report, "from pid " + std::to_string(::getpid()));

    const ForkedRun crashed = run_forked([](int) {
        std::raise(SIGABRT);
        return 0;
    });
    // A function that dies of a signal shows it in the exit status, with nothing reported.
    EXPECT_EQ(crashed.exit.signal(), SIGABRT);
    EXPECT_EQ(crashed.report, "");
}

TEST(ChildProcess, AForkedFunctionSeesTheEndOfItsInput) {
    ChildProcess child;
    Launch streams;
    streams.in = Stream::pipe();
    ASSERT_EQ(child.start_forked(
                  [](int) {
                      char byte;
                      int bytes = 0;
                      // Counts bytes until read sees end of input, which comes from close_input;
                      // "four" gives exit code 4.
                      while (::read(STDIN_FILENO, &byte, 1) == 1)
                          ++bytes;
                      return bytes;
                  },
                  streams),
              "");
    EXPECT_TRUE(child.write_input("four"));
    child.close_input();
    const std::optional<ExitStatus> status = child.wait(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code(), 4);
}

} // namespace
} // namespace test_support
