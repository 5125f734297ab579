// zelt-sim on its own: its reply formats and options, and the running program over a pty,
// driven with plain termios calls.
#include "tests/support/ports_folder.h"
#include "tests/support/program_run.h"
#include "sim/probe_model.h"
#include "sim/sim_options.h"
#include "tests/e2e/support/sim_process.h"
#include "tests/e2e/support/wait_for.h"
#include "zelt_version.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Byte string from literal values, so expected replies can hold zero and high bytes.
std::string bytes(std::initializer_list<unsigned char> values) {
    return std::string(values.begin(), values.end());
}

// Each row pairs a temperature with two bytes, low byte first, in sixteenths of a degree. For
// example, 25.0 is 400 = 0x0190, sent as 0x90 0x01. Negative values have bit 15 set. The rows for
// 300 and -300 expect the same codes as ±2047 sixteenths.
TEST(SimProbeModel, EncodesSixteenthsLowByteFirstSignInBit15) {
    const struct {
        double celsius;
        std::string wire;
    } cases[] = {
        {25.0, bytes({0x90, 0x01})},  {125.0, bytes({0xD0, 0x07})},
        {0.25, bytes({0x04, 0x00})},  {-10.125, bytes({0x5E, 0xFF})},
        {-55.0, bytes({0x90, 0xFC})}, {-0.0625, bytes({0xFF, 0xFF})},
        {300.0, bytes({0xFF, 0x07})}, {-300.0, bytes({0x01, 0xF8})},
    };
    for (const auto& row : cases)
        EXPECT_EQ(sim::encode_temperature(row.celsius), row.wire) << row.celsius;
}

TEST(SimProbeModel, RepliesFollowSettingsAndCycleTheScript) {
    sim::ProbeSettings settings;
    settings.temperatures = {25.0, -55.0};
    settings.identify_extra = 3;
    settings.binary_extra = 1;
    sim::ProbeModel model(settings);
    // identify_extra appends that many filler bytes, here "abc", after the identify reply.
    EXPECT_EQ(model.reply_to(0x27), "TZELT-SIM 1.0\rabc");
    EXPECT_EQ(model.reply_to('B'), bytes({0x90, 0x01}) + "a");
    // 'B' and 'F' share one position in the temperature list: 'B' took 25.0, so 'F' gets -55.0 as
    // text ending in a carriage return.
    EXPECT_EQ(model.reply_to('F'), "-55.0C\r");
    EXPECT_EQ(model.reply_to('B'), bytes({0x90, 0x01}) + "a");
    // The list wraps back to 25.0, and an unknown command gets an empty reply.
    EXPECT_EQ(model.reply_to('x'), "");

    settings.silent = true;
    // A silent probe does not even answer identify.
    EXPECT_EQ(sim::ProbeModel(settings).reply_to(0x27), "");
}

TEST(SimOptions, RejectsBadCommandLinesAndNeedsAFolder) {
    const struct {
        std::vector<std::string> arguments;
        const char* environment_ports;
        bool good;
    } cases[] = {
        {{}, "/tmp/x", true},
        {{}, nullptr, false},
        {{"--ports-dir", "/tmp/y"}, nullptr, true},
        {{"--ports-dir", "/tmp/a\nb"}, nullptr, false},
        {{}, "/tmp/a\x1b[2J", false},
        {{"--com", "0"}, "/tmp/x", false},
        {{"--com", "five"}, "/tmp/x", false},
        {{"--com", "COM7"}, "/tmp/x", true},
        {{"--split", "3"}, "/tmp/x", false},
        {{"--split", "0:5"}, "/tmp/x", false},
        {{"--temp", "warm"}, "/tmp/x", false},
        {{"--temp", "1", "--script", "2,3"}, "/tmp/x", false},
        {{"--delay"}, "/tmp/x", false},
        {{"--delay", "-5"}, "/tmp/x", false},
        {{"--return-after", "-1"}, "/tmp/x", false},
        {{"--frobnicate", "1"}, "/tmp/x", false},
        {{"stray"}, "/tmp/x", false},
    };
    for (const auto& row : cases) {
        // Each row gives the arguments and the ports folder from the environment, with null
        // meaning unset. A good line has no exit code; a bad one gives 64 and a message starting
        // with the program's name.
        auto parsed = sim::parse_options(row.arguments, row.environment_ports);
        EXPECT_EQ(!parsed.exit_code.has_value(), row.good)
            << testing::PrintToString(row.arguments) << ": " << parsed.output;
        if (!row.good) {
            EXPECT_EQ(parsed.exit_code, 64) << testing::PrintToString(row.arguments);
            // rfind from position 0 only matches at the start, so this checks a prefix.
            EXPECT_EQ(parsed.output.rfind("zelt-sim: ", 0), 0u) << parsed.output;
        }
    }
    // --script takes a comma list, and --split takes pieces:gap. --ascii turns \0 and \x41 into a
    // NUL and 'A' while leaving % alone. --com accepts a lowercase "com" prefix.
    auto parsed =
        sim::parse_options({"--script", "1,-2.5", "--split", "3:7", "--ascii", "a\\0%b\\x41",
                            "--com", "com9", "--no-pace", "--hangup-after", "2"},
                           "/tmp/x");
    ASSERT_FALSE(parsed.exit_code) << parsed.output;
    EXPECT_EQ(parsed.options.probe.temperatures, (std::vector<double>{1.0, -2.5}));
    EXPECT_EQ(parsed.options.split_pieces, 3u);
    EXPECT_EQ(parsed.options.split_gap_ms, 7u);
    // The explicit length keeps the embedded NUL in the expected string.
    EXPECT_EQ(parsed.options.probe.ascii_text, std::string("a\0%bA", 5));
    EXPECT_EQ(parsed.options.com_number, 9);
    EXPECT_FALSE(parsed.options.pace);
    EXPECT_EQ(parsed.options.hangup_after, 2u);
    EXPECT_EQ(parsed.options.ports_dir, "/tmp/x");
    // --ports-dir wins over the folder from the environment.
    parsed = sim::parse_options({"--temp", "-4.25", "--ports-dir", "/tmp/z"}, "/tmp/x");
    EXPECT_EQ(parsed.options.probe.temperatures, (std::vector<double>{-4.25}));
    EXPECT_EQ(parsed.options.ports_dir, "/tmp/z");
}

test_support::ProgramRun run_sim(const std::vector<std::string>& arguments) {
    return test_support::run_program(e2e::sim_program(), arguments);
}

// Help and version go to standard output with status 0. A bad option writes nothing there, and its
// message goes to standard error with status 64.
TEST(SimProgram, HelpAndVersionOnStandardOutputErrorsOnStandardError) {
    auto help = run_sim({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--hangup-after"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Exit codes"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    auto version = run_sim({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("zelt-sim ") + ZELT_VERSION_STRING + "\n");

    // --ports-dir is given, so the failure can only come from the bad --split value.
    auto bad = run_sim({"--ports-dir", "/tmp", "--split", "x"});
    EXPECT_EQ(bad.status, 64);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err.rfind("zelt-sim: bad --split", 0), 0u) << bad.err;
}

// The program's end of the cable, set up with termios as a serial program would.
class RawLine {
public:
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal. A failed open leaves
    // m_fd at -1, which is_open() reports.
    explicit RawLine(const std::string& path) { m_fd = open(path.c_str(), O_RDWR | O_NOCTTY); }
    ~RawLine() {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool is_open() const { return m_fd >= 0; }
    void set_speed(speed_t speed) {
        // The current settings are read first, so fields cfmakeraw leaves alone keep their values.
        // Raw mode stops echo and translation, so bytes pass unchanged. Both speeds are set
        // because the simulator answers only at 9600.
        termios settings{};
        tcgetattr(m_fd, &settings);
        cfmakeraw(&settings);
        cfsetispeed(&settings, speed);
        cfsetospeed(&settings, speed);
        tcsetattr(m_fd, TCSANOW, &settings);
    }
    void send(unsigned char command) { ASSERT_EQ(write(m_fd, &command, 1), 1); }
    // Collects bytes until `count` have come or the deadline passes.
    std::string receive(std::size_t count, int deadline_ms = 5000) {
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
        // Polls in 10 ms slices, so a quiet line loops back to check the deadline rather than
        // blocking.
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd input{m_fd, POLLIN, 0};
            if (poll(&input, 1, 10) <= 0)
                continue;
            // A wakeup without POLLIN means hang-up or error, so collecting stops early.
            if ((input.revents & POLLIN) == 0)
                break;
            char buffer[64];
            ssize_t n = read(m_fd, buffer, sizeof buffer);
            // End of file or a read error also ends collecting, returning what came so far.
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // True when the other end has gone (hang-up or read error).
    bool hung_up() {
        pollfd input{m_fd, POLLIN, 0};
        // Nothing pending and no hang-up reported means the other end is still there.
        if (poll(&input, 1, 0) <= 0)
            return false;
        char byte;
        // With no hang-up flag, one byte is read to test the line. A real data byte taken here is
        // lost to later receive() calls.
        return (input.revents & (POLLHUP | POLLERR)) != 0 || read(m_fd, &byte, 1) <= 0;
    }

private:
    int m_fd = -1;
};

TEST(SimProgram, AnswersOnlyAtNineThousandSixHundredBaud) {
    test_support::PortsFolder folder;
    e2e::SimProcess sim(folder.path(), 5, {"--script", "25,-55"});
    ASSERT_TRUE(sim.wait_ready());
    RawLine line(folder.entry(5));
    ASSERT_TRUE(line.is_open());

    // At 19200 the simulator logs the byte and ignores it. The 100 ms receive shows no reply
    // comes.
    line.set_speed(B19200);
    line.send(0x27);
    ASSERT_TRUE(sim.wait_log("ignored: line at 19200 8N1"));
    EXPECT_EQ(line.receive(1, 100), "");

    // The same identify byte at 9600 is answered. The script then cycles: 'B' gets 25.0's two
    // bytes, and 'F' gets -55.0 as text.
    line.set_speed(B9600);
    line.send(0x27);
    EXPECT_EQ(line.receive(14), "TZELT-SIM 1.0\r");
    line.send('B');
    // 0x90 0x01 is 25.0 in sixteenths, low byte first.
    EXPECT_EQ(line.receive(2), bytes({0x90, 0x01}));
    line.send('F');
    EXPECT_EQ(line.receive(7), "-55.0C\r");
    EXPECT_NE(sim.log().find("rx 27 at 9600 8N1"), std::string::npos) << sim.log();
}

TEST(SimProgram, SplitsRepliesAndSendsFaultyBytes) {
    test_support::PortsFolder folder;
    // --split 3:20 sends each reply in pieces with gaps between them, which receive() gathers back
    // together. --wrong-id makes the identify reply start with a lowercase t.
    e2e::SimProcess sim(folder.path(), 5,
                        {"--no-pace", "--split", "3:20", "--ascii", "1%s\\02", "--wrong-id"});
    ASSERT_TRUE(sim.wait_ready());
    RawLine line(folder.entry(5));
    line.set_speed(B9600);
    line.send(0x27);
    // Only the first byte is checked, since that is what --wrong-id changes.
    EXPECT_EQ(line.receive(14).substr(0, 1), "t");
    line.send('F');
    EXPECT_EQ(line.receive(5), std::string("1%s\0"
                                           "2",
                                           5));
}

TEST(SimProgram, HangsUpMidReplyAndComesBackOnTheSameEntry) {
    test_support::PortsFolder folder;
    // The line drops partway through the second reply, and the simulator later comes back behind
    // the same COM entry.
    e2e::SimProcess sim(folder.path(), 5, {"--hangup-after", "2", "--return-after", "50"});
    ASSERT_TRUE(sim.wait_ready());
    std::string first_target = std::filesystem::read_symlink(folder.entry(5));
    {
        RawLine line(folder.entry(5));
        line.set_speed(B9600);
        line.send(0x27);
        EXPECT_EQ(line.receive(14), "TZELT-SIM 1.0\r");
        line.send(0x27);
        EXPECT_EQ(line.receive(7), "TZELT-S");
        EXPECT_TRUE(e2e::wait_for([&] { return line.hung_up(); }));
    }
    // The simulator logs "ready COM5" once at start and again after coming back, so two
    // occurrences are needed. The block above has already closed the first descriptor.
    ASSERT_TRUE(sim.wait_log("ready COM5", 2));
    RawLine again(folder.entry(5));
    ASSERT_TRUE(again.is_open());
    again.set_speed(B9600);
    again.send(0x27);
    EXPECT_EQ(again.receive(14), "TZELT-SIM 1.0\r");
}

TEST(SimProgram, RemovesItsEntryWhenStopped) {
    const struct {
        const char* how;
        int signal;
    } cases[] = {{"end of input", 0},
                 {"SIGTERM", SIGTERM},
                 {"SIGINT", SIGINT},
                 {"SIGHUP", SIGHUP},
                 {"SIGQUIT", SIGQUIT}};
    for (const auto& row : cases) {
        test_support::PortsFolder folder;
        // Each row gets its own folder, so a leftover entry from one row cannot satisfy the next.
        e2e::SimProcess sim(folder.path(), 7, {});
        ASSERT_TRUE(sim.wait_ready()) << row.how;
        // Signal 0 sends no signal: closing standard input alone must end the simulator with
        // status 0.
        EXPECT_EQ(sim.stop(row.signal), 0) << row.how;
        EXPECT_FALSE(std::filesystem::is_symlink(folder.entry(7))) << row.how;
    }
}

TEST(SimProgram, RefusesToRunWithoutAPortsFolder) {
    test_support::Launch launch;
    launch.argv = {e2e::sim_program()};
    // No --ports-dir and no COMLINK_PORTS leaves no folder, which ends in exit code 64.
    launch.unset_environment = {"COMLINK_PORTS"};
    launch.out = launch.err = test_support::Stream::null();
    EXPECT_EQ(test_support::run(launch).status, 64);
}

} // namespace
