// The three buttons end to end: the dialog's handlers, COMLINK and the tty driver over a real
// pseudo-terminal, with zelt-sim or a scripted probe on the other end.
#include "tests/e2e/dialog_fixture.h"
#include "tests/e2e/support/mapped_probe.h"
#include "tests/e2e/support/sim_process.h"
#include "tests/e2e/support/wait_for.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

namespace e2e {
namespace {

// Builds a byte string from literal values, so replies can hold zero and high bytes without
// escapes in a string literal.
std::string wire(std::initializer_list<unsigned char> values) {
    return std::string(values.begin(), values.end());
}

// One temperature, 25.0. The simulated probe sends it as 0x90 0x01 (400 sixteenths), and the
// dialog shows that as 77.0.
sim::ProbeSettings at_25_degrees() {
    sim::ProbeSettings settings;
    settings.temperatures = {25.0};
    return settings;
}

// Answers the identify command as the simulated probe does and hands every other command to
// `reading`.
MappedProbe::Responder probe_with(std::function<std::string(unsigned char)> reading) {
    // The identify responder is built once, so its model persists across calls. `reading` is
    // copied in, but the tests' lambdas capture their counters by reference. Those counters are
    // declared before the probe, so they outlive its serving thread.
    return [identify = MappedProbe::answering_as({}), reading](unsigned char command) {
        if (command == sim::kIdentifyCommand)
            return identify(command);
        // Any other command gets exactly the bytes `reading` returns, never with a hang-up.
        return ProbeReply{reading(command)};
    };
}

// The simulator runs as a separate process. Its log line shows the identify byte 0x27 arrived with
// the line at 9600 8N1.
TEST_F(DialogOverPty, SimulatedProbeAnswersAllThreeButtons) {
    SimProcess sim(m_folder.path(), 5, {"--temp", "25", "--ascii", "+25.0C"});
    ASSERT_TRUE(sim.wait_ready());
    EXPECT_EQ(open_port(), "Korvex-Zelt Ready");
    EXPECT_EQ(read_binary(), "77.0");
    // Each reading blanks the other button's field to a single space, in both directions.
    EXPECT_EQ(text(IDC_ASCII), " ");
    EXPECT_EQ(read_ascii(), "+25.0C");
    EXPECT_EQ(text(IDC_BINARY), " ");
    EXPECT_NE(sim.log().find("rx 27 at 9600 8N1"), std::string::npos) << sim.log();
}

TEST_F(DialogOverPty, IdentifyRepliesOverTheWire) {
    const struct {
        const char* name;
        std::string reply;
        const char* status;
    } cases[] = {
        {"wrong first byte", "tZELT\r", "no Korvex-Zelt"},
        {"silence", "", "no Korvex-Zelt"},
        {"T and 40 more bytes", "T" + std::string(40, '#'), "Korvex-Zelt Ready"},
    };
    // With no responder the probe answers nothing; each row installs its own before opening the
    // port.
    MappedProbe peer(m_folder.path(), 5, nullptr);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // `row` is captured by reference and a fresh model is made per row, so each row's binary
        // reading starts again at 25.0.
        peer.set_responder(
            [&, probe = MappedProbe::answering_as(at_25_degrees())](unsigned char command) {
                if (command == sim::kIdentifyCommand)
                    return ProbeReply{row.reply};
                return probe(command);
            });
        // Only the first byte of the identify reply decides the status. A "T" followed by 40 more
        // bytes is still ready, while a lowercase first byte or silence is not.
        EXPECT_EQ(open_port(), row.status);
        // Nothing of the identify reply is left to spoil the next reading.
        EXPECT_EQ(read_binary(), "77.0");
    }
}

TEST_F(DialogOverPty, BinaryExamplesThroughTheWire) {
    const struct {
        std::string bytes;
        const char* shown;
    } cases[] = {
        {wire({0x90, 0x01}), "77.0"}, {wire({0xD0, 0x07}), "257.0"}, {wire({0x00, 0x00}), "32.0"},
        {wire({0x08, 0x00}), "32.9"}, {wire({0x04, 0x00}), "32.4"},  {wire({0xFF, 0x7F}), "262.3"},
        {wire({0x5E, 0xFF}), "13.8"}, {wire({0xF4, 0xFF}), "30.7"},  {wire({0x90, 0xFC}), "-67.0"},
        {wire({0xFF, 0xFF}), "31.9"}, {wire({0x00, 0x80}), "32.0"},  {wire({0x00, 0x08}), "32.0"},
    };
    // `next` is both the loop index and the responder's row, so the k-th read_binary gets row k.
    // Identify never reaches `reading`, so open_port uses up no row. Past the end, the probe sends
    // nothing.
    std::size_t next = 0;
    MappedProbe peer(m_folder.path(), 5, probe_with([&](unsigned char) {
                         return next < std::size(cases) ? cases[next].bytes : std::string();
                     }));
    ASSERT_EQ(open_port(), "Korvex-Zelt Ready");
    for (; next < std::size(cases); ++next)
        EXPECT_EQ(read_binary(), cases[next].shown) << "case " << next;
}

TEST_F(DialogOverPty, LongBinaryReplyHasItsRestDropped) {
    int replies = 0;
    MappedProbe peer(m_folder.path(), 5, probe_with([&](unsigned char) {
                         // The first reply carries a third stray byte after the two data bytes;
                         // every later reply is the code for zero.
                         return ++replies == 1 ? wire({0x90, 0x01, 0x08}) : wire({0x00, 0x00});
                     }));
    ASSERT_EQ(open_port(), "Korvex-Zelt Ready");
    EXPECT_EQ(read_binary(), "77.0");
    // With the 0x08 left over in front, the next reply would read 0x08 0x00: 32.9.
    EXPECT_EQ(read_binary(), "32.0");
}

TEST_F(DialogOverPty, AsciiRepliesAreShownUpToAZeroAndWithoutFormatting) {
    const struct {
        std::string reply;
        const char* shown;
    } cases[] = {
        {std::string("+21.5\0C\r", 8), "+21.5"},
        {"100%s%d%n\r", "100%s%d%n\r"},
    };
    // The responder indexes `cases` with `next`, so the loop must read exactly once per row.
    std::size_t next = 0;
    MappedProbe peer(m_folder.path(), 5,
                     probe_with([&](unsigned char) { return cases[next].reply; }));
    ASSERT_EQ(open_port(), "Korvex-Zelt Ready");
    for (; next < std::size(cases); ++next)
        EXPECT_EQ(read_ascii(), cases[next].shown);
}

TEST_F(DialogOverPty, SecondOpenPortReopensAtNineThousandSixHundred) {
    MappedProbe peer(m_folder.path(), 5, probe_with([](unsigned char) { return std::string(); }));
    ASSERT_EQ(open_port(), "Korvex-Zelt Ready");
    ASSERT_EQ(open_port(), "Korvex-Zelt Ready");
    // Exactly two commands arrive, both identify, and each finds the line at 9600 8N1. So the
    // second Open Port sets the line again rather than relying on the first.
    std::vector<ReceivedCommand> received = peer.received();
    ASSERT_EQ(received.size(), 2u);
    for (const ReceivedCommand& command : received) {
        EXPECT_EQ(command.command, sim::kIdentifyCommand);
        ASSERT_TRUE(command.line.has_value());
        EXPECT_EQ(command.line->text(), "9600 8N1");
    }
}

TEST_F(DialogOverPty, PortHeldByAnotherProgramIsNoPort) {
    MappedProbe peer(m_folder.path(), 5, probe_with([](unsigned char) { return std::string(); }));
    // O_NOCTTY keeps the slave from becoming the test's controlling terminal.
    int holder = open(peer.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // An exclusive non-blocking flock stands in for another program holding the port. The dialog's
    // open then fails, and a reading reports that no port is open.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(open_port(), "COM5:No Port");
    EXPECT_EQ(read_binary(), "No port open");
    close(holder);
    EXPECT_EQ(open_port(), "Korvex-Zelt Ready");
}

TEST_F(DialogOverPty, LettersInThePortFieldUseThePreviousPort) {
    MappedProbe peer(m_folder.path(), 5, probe_with([](unsigned char) { return std::string(); }));
    // "COM5" is not an integer. A message box appears, and the field goes back to the previous
    // port, 5, which then opens.
    EXPECT_EQ(open_port("COM5"), "Korvex-Zelt Ready");
    ASSERT_EQ(m_session.front_end().message_boxes().size(), 1u);
    EXPECT_EQ(m_session.front_end().message_boxes()[0].text, "Please enter an integer.");
    EXPECT_EQ(text(IDC_PORT), "5");
}

TEST_F(DialogOverPty, ProbeHangingUpMidReplyEndsTheReadingAtOnceThenComingBack) {
    const struct {
        const char* name;
        std::function<std::string()> read;
    } cases[] = {
        {"Read Binary", [&] { return read_binary(); }},
        {"Read ASCII", [&] { return read_ascii(); }},
    };
    MappedProbe peer(m_folder.path(), 5, nullptr);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The responder is replaced for each row, so the second row starts with a probe that
        // answers identify again.
        peer.set_responder([identify = MappedProbe::answering_as({})](unsigned char command) {
            if (command == sim::kIdentifyCommand)
                return identify(command);
            // One byte of a two-byte reading is sent, then serve() sleeps briefly and closes the
            // pty.
            return ProbeReply{wire({0x90}), true}; // part of a reply, then the line goes
        });
        ASSERT_EQ(open_port(), "Korvex-Zelt Ready");
        // Holds the pty's number while the line is down, so that no other pty on the machine
        // takes the name the COM entry points at before Open Port looks.
        int number_holder = open(peer.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(number_holder, 0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(row.read(), "Device gone");
        // Well inside the reply bound: the reading does not wait for a line that is gone.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(PROBE_REPLY_WAIT_MS / 2));
        // The serving thread closes the pty after its short sleep; the test waits for that before
        // expecting Open Port to fail.
        ASSERT_TRUE(wait_for([&] { return !peer.is_up(); }));
        // With the master closed, the COM entry leads to a slave no one serves, so Open Port
        // reports no port.
        EXPECT_EQ(open_port(), "COM5:No Port");
        close(number_holder);

        // The responder is set before come_back(), so the first commands on the new pty already
        // get the simulated answers.
        peer.set_responder(MappedProbe::answering_as(at_25_degrees()));
        peer.come_back();
        EXPECT_EQ(open_port(), "Korvex-Zelt Ready");
        EXPECT_EQ(read_binary(), "77.0");
    }
}

TEST_F(DialogOverPty, MissingDeviceIsNoPortAndANewPortWorksAfterwards) {
    // COM3 is a symlink to a path that does not exist, which the dialog reports as no port. A
    // later Open Port on 5 still works.
    ASSERT_EQ(symlink("/dev/zelt-no-such-device", m_folder.entry(3).c_str()), 0);
    EXPECT_EQ(open_port("3"), "COM3:No Port");
    MappedProbe peer(m_folder.path(), 5, probe_with([](unsigned char) { return std::string(); }));
    EXPECT_EQ(open_port("5"), "Korvex-Zelt Ready");
}

} // namespace
} // namespace e2e
