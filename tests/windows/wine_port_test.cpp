// COMLINK built for Windows, run under Wine against ptys this test serves: the rows of
// port_sequence.cpp checked against what Win32 answers, the same sequence on our stand-in
// compared row by row, the pause WaitCommInput makes, and a program built against the ZIP.
// Set by ctest (tests/windows/CMakeLists.txt): ZELT_WINE (the loader), ZELT_WINDOWS_BUILD (what
// cross_build.sh made), ZELT_WINE_COM (the first of two COM numbers this run may use), WINEPREFIX.
#include "tests/support/mapped_pty.h"
#include "tests/windows/served_port_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

using test_support::MappedPty;
using test_support::run_served;
using test_support::ServedRun;

constexpr auto kRunDeadline = std::chrono::seconds(120);
// A COM number that names no device in the prefix nor in the COM map.
constexpr int kMissingCom = 200;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A pty that Wine's prefix maps as COM<number> too, as the stand-in's COM map does.
class WinePort {
public:
    explicit WinePort(int number) : m_pty(number) {
        m_link = std::filesystem::path(env("WINEPREFIX")) / "dosdevices" /
                 ("com" + std::to_string(number));
        std::filesystem::remove(m_link);
        std::filesystem::create_symlink(m_pty.slave_path(), m_link);
    }
    ~WinePort() {
        std::error_code ignored;
        std::filesystem::remove(m_link, ignored);
    }
    WinePort(const WinePort&) = delete;
    WinePort& operator=(const WinePort&) = delete;

    const MappedPty& pty() const { return m_pty; }

private:
    MappedPty m_pty;
    std::filesystem::path m_link;
};

class WineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (env("ZELT_WINE").empty() || env("ZELT_WINDOWS_BUILD").empty() ||
            env("WINEPREFIX").empty())
            GTEST_SKIP() << "run through ctest -L windows";
        m_com = std::atoi(env("ZELT_WINE_COM").c_str());
        ASSERT_GT(m_com, 0);
        std::filesystem::remove(std::filesystem::path(env("WINEPREFIX")) / "dosdevices" /
                                ("com" + std::to_string(kMissingCom)));
    }

    ServedRun run_wine(const std::vector<std::string>& arguments, const std::string& program,
                       int com) {
        WinePort port(com);
        std::vector<std::string> command = {env("ZELT_WINE"), program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run_served(port.pty(), command, kRunDeadline);
    }

    ServedRun wine_sequence() {
        return run_wine({"sequence", std::to_string(m_com), std::to_string(kMissingCom)},
                        sequence_exe(), m_com);
    }

    ServedRun native_sequence() {
        MappedPty pty(m_com);
        return run_served(
            pty,
            {ZELT_NATIVE_SEQUENCE, "sequence", std::to_string(m_com), std::to_string(kMissingCom)},
            kRunDeadline);
    }

    static std::string sequence_exe() {
        return env("ZELT_WINDOWS_BUILD") + "/build/comlink_port_sequence.exe";
    }

    int m_com = 0;
};

std::map<std::string, std::string> as_map(const ServedRun& run) {
    return {run.rows.begin(), run.rows.end()};
}

// Cuts a row at " | ", before the device's own record of the line.
std::string library_part(const std::string& value) {
    return value.substr(0, value.find(" | "));
}

// What Win32 answers, row by row. Where Wine is known to answer otherwise the note says how, and
// only the library's part of the row (before " | ") is checked, or nothing when that differs too.
struct Expected {
    const char* name;
    const char* win32;
    const char* wine_differs;
};

const Expected kExpected[] = {
    {"open.error", "0", ""},
    {"open.count", "1", ""},
    {"open.line", "19200-N-8-1", ""},
    {"open.handshake", "0/0", ""},
    {"open.dtr_rts", "1/1", ""},
    // A pty has no modem lines; a port with nothing on it reads the same.
    {"open.modem", "0000", ""},
    {"open.break", "0", ""},
    // Open keeps the device's earlier XON/XOFF: a new pty has IXON, so fOutX reads 1.
    {"open.device", "19200 8/0/0 outx=1 inx=0 cts=0 dsr=0 dtr=1 rts=0",
     "Wine reads fRtsControl back from the RTS line, not from the DCB set"},
    {"open.limits", "1024/128", "Wine's XonLim and XoffLim are always 10"},
    {"open.timeouts", "1 0", ""},
    {"open.event_mask", "0 0", ""},
    {"report.1", "Port type: MS Win32  BaudRate: 19200   ByteSize: 8  Parity: 0", ""},
    {"report.2", "StopBits: 0  fBinary: 1  fRtsControl: 1", ""},
    {"report.3", "Parity: 0  OutCtsFlow: 0  OutDsrFlow: 0  DtrControl: 1  OutX: 1  InX: 0", ""},
    {"report.4", "Null: 0  XonChar: 11  XoffChar: 13", ""},
    {"report.5", "XonLim: 1024  XoffLim: 128   EofChr: 00  EvtChr: 00", ""},
    {"report.6", "RX sz/ct:  4096/0      TX sz/ct:  2048/0      BLOCK SENT:0  BLOCK RECEIVED:0",
     ""},
    {"link.error", "0", ""},
    {"link.line", "9600-N-8-1", ""},
    {"link.handshake", "0/0", ""},
    {"link.device", "9600 8/0/0 outx=0 inx=0 cts=0 dsr=0 dtr=1 rts=1", ""},
    {"settings.9600e71", "0 9600-E-7-1 | 9600 7/2/0 outx=0 inx=0 cts=0 dsr=0 dtr=1 rts=1",
     "a pty carries 8 bits without parity (a pty limit, not Wine's)"},
    {"settings.38400o82", "0 38400-O-8-2 | 38400 8/1/2 outx=0 inx=0 cts=0 dsr=0 dtr=1 rts=1",
     "a pty carries 8 bits without parity (a pty limit, not Wine's)"},
    {"settings.57600n81", "0 57600-N-8-1 | 57600 8/0/0 outx=0 inx=0 cts=0 dsr=0 dtr=1 rts=1", ""},
    {"settings.1000n81", "0 1000-N-8-1 | 1000 8/0/0 outx=0 inx=0 cts=0 dsr=0 dtr=1 rts=1",
     "Wine rounds a rate that is not standard to a standard one"},
    {"settings.parity_x", "-840 1000-N-8-1 | 1000 8/0/0 outx=0 inx=0 cts=0 dsr=0 dtr=1 rts=1",
     "the rate, as above"},
    {"settings.databits_9", "-842 9600-N-8-1 | 1000 8/0/0 outx=0 inx=0 cts=0 dsr=0 dtr=1 rts=1",
     "the rate, as above"},
    {"settings.stopbits_3", "-841 9600-N-8-1 | 1000 8/0/0 outx=0 inx=0 cts=0 dsr=0 dtr=1 rts=1",
     "the rate, as above"},
    {"handshake.xonxoff", "0 1/1 stored 0 | 9600 8/0/0 outx=1 inx=1 cts=0 dsr=0 dtr=1 rts=1", ""},
    {"handshake.rts_cts", "0 4/12 stored 0 | 9600 8/0/0 outx=0 inx=0 cts=1 dsr=0 dtr=1 rts=2",
     "Wine reads RTS_CONTROL_HANDSHAKE back as RTS_CONTROL_ENABLE"},
    {"handshake.dtr_dsr", "0 3/13 stored 0 | 9600 8/0/0 outx=0 inx=0 cts=0 dsr=1 dtr=2 rts=1",
     "Wine drops DSR flow control and DTR handshaking"},
    {"handshake.rx_dsr", "-803 3/13 stored -803 | 9600 8/0/0 outx=0 inx=0 cts=0 dsr=1 dtr=2 rts=1",
     "the device's record, as above"},
    {"handshake.rx_bad", "-801 3/13 stored -830 | 9600 8/0/0 outx=0 inx=0 cts=0 dsr=1 dtr=2 rts=1",
     "the device's record, as above"},
    {"handshake.tx_cd", "-803 3/13 stored -803 | 9600 8/0/0 outx=0 inx=0 cts=0 dsr=1 dtr=2 rts=1",
     "the device's record, as above"},
    {"read.none", "-802 in time", ""},
    {"read.reply", "2 90 01 in time", ""},
    {"read.delayed", "2 90 01 in time", ""},
    {"read.too_short", "0", ""},
    {"read.late_bytes", "2 90 01", ""},
    {"write.paced", "0 in time", ""},
    {"write.paced_echo", "abc", ""},
    {"write.block", "5", ""},
    {"write.block_echo", "hello", ""},
    {"errors.flags", "0 0", ""},
    {"queues.set", "0", ""},
    {"queues.limits", "256/100", "Wine's XonLim and XoffLim are always 10"},
    {"queues.sizes", "1024/512", ""},
    {"purge.waiting", "5", ""},
    {"purge.rx", "0", ""},
    {"purge.after", "0", ""},
    {"purge.drain_3", "-801", ""},
    {"purge.drain_left", "2", ""},
    {"purge.drain_all", "0", ""},
    {"purge.tx", "0", ""},
    {"guards.line", "19200-N-8-1", ""},
    {"guards.handshake", "0/0", ""},
    {"guards.device", "19200 8/0/0 outx=0 inx=0 cts=0 dsr=0 dtr=1 rts=1", ""},
    {"inuse.error", "-838", ""},
    {"inuse.count", "1", ""},
    // A COM port opens for one handle at a time on Windows: ERROR_ACCESS_DENIED.
    {"inuse.raw_open", "failed 5",
     "Wine lets a second handle open a COM port that its own process holds"},
    {"missing.error", "-801", ""},
    {"missing.count", "0", ""},
    // Close on INVALID_HANDLE_VALUE: the process's pseudo-handle closes with success.
    {"missing.close", "0", ""},
    {"missing.raw_open", "failed 2", ""},
    {"close.result", "0", ""},
    {"close.again", "0", ""},
    {"close.raw_open", "opened", ""},
};

TEST_F(WineTest, SequenceAnswersAsWin32) {
    const ServedRun run = wine_sequence();
    ASSERT_FALSE(run.timed_out) << run.out << run.err;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto rows = as_map(run);
    for (const Expected& expected : kExpected) {
        SCOPED_TRACE(expected.name);
        auto row = rows.find(expected.name);
        ASSERT_NE(row, rows.end());
        if (*expected.wine_differs == '\0') {
            EXPECT_EQ(row->second, expected.win32);
        } else if (std::string(expected.win32).find(" | ") != std::string::npos) {
            EXPECT_EQ(library_part(row->second), library_part(expected.win32))
                << "Wine: " << expected.wine_differs;
        } else {
            std::printf("[ wine     ] %s: %s (Win32 %s; %s)\n", expected.name, row->second.c_str(),
                        expected.win32, expected.wine_differs);
        }
    }
    EXPECT_EQ(run.rows.size(), std::size(kExpected));
}

// Rows where our stand-in and Wine answer differently, each listed in platform/comm/README.md.
const std::map<std::string, std::string> kDifferences = {
    {"open.device", "choice: raw at open; Wine: fRtsControl from the RTS line"},
    {"report.3", "choice: raw at open (Win32 keeps the device's XON/XOFF)"},
    {"open.limits", "Wine: XonLim/XoffLim always 10"},
    {"queues.limits", "Wine: XonLim/XoffLim always 10"},
    {"settings.9600e71", "pty: 8 bits without parity, which the stand-in's record keeps"},
    {"settings.38400o82", "pty: 8 bits without parity, which the stand-in's record keeps"},
    {"settings.1000n81", "Wine: rates rounded to standard ones"},
    {"settings.parity_x", "the rate above"},
    {"settings.databits_9", "the rate above"},
    {"settings.stopbits_3", "the rate above"},
    {"handshake.rts_cts", "Wine: RTS_CONTROL_HANDSHAKE read back as enabled"},
    {"handshake.dtr_dsr", "Wine: DSR flow and DTR handshake dropped"},
    {"handshake.rx_dsr", "the device record above"},
    {"handshake.rx_bad", "the device record above"},
    {"handshake.tx_cd", "the device record above"},
    {"inuse.raw_open", "Wine: a second open in one process succeeds"},
};

TEST_F(WineTest, StandInAndWineAgreeButForTheListedRows) {
    const ServedRun wine = wine_sequence();
    const ServedRun native = native_sequence();
    ASSERT_EQ(wine.status, 0) << wine.out << wine.err;
    ASSERT_EQ(native.status, 0) << native.out << native.err;
    const auto wine_rows = as_map(wine);
    const auto native_rows = as_map(native);
    std::set<std::string> names;
    for (const auto& [name, value] : wine.rows)
        names.insert(name);
    for (const auto& [name, value] : native.rows)
        names.insert(name);
    int equal = 0;
    for (const std::string& name : names) {
        auto on_wine = wine_rows.find(name);
        auto on_native = native_rows.find(name);
        const std::string wine_value = on_wine != wine_rows.end() ? on_wine->second : "(none)";
        const std::string native_value =
            on_native != native_rows.end() ? on_native->second : "(none)";
        if (wine_value == native_value) {
            ++equal;
            EXPECT_EQ(kDifferences.count(name), 0u) << name << " agrees now: drop it from the list";
            continue;
        }
        std::printf("[ differs  ] %s\n    stand-in: %s\n    wine:     %s\n", name.c_str(),
                    native_value.c_str(), wine_value.c_str());
        EXPECT_EQ(kDifferences.count(name), 1u) << name << " differs and is not listed: stand-in "
                                                << native_value << ", Wine " << wine_value;
    }
    std::printf("[ compared ] %d of %zu rows equal\n", equal, names.size());
}

TEST_F(WineTest, PausesSleepAndInputEndsThem) {
    const ServedRun run = run_wine({"wait", std::to_string(m_com)}, sequence_exe(), m_com);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto rows = as_map(run);
    for (const auto& [name, value] : run.rows)
        std::printf("[ figure   ] %s %s\n", name.c_str(), value.c_str());
    // A second of 1 ms pauses: each sleeps at least its millisecond, none spins.
    EXPECT_LE(std::atoi(rows.at("quiet.pauses").c_str()), 1100);
    // Nearly all end by their time (under Wine a pause now and then ends early).
    EXPECT_GE(std::atoi(rows.at("quiet.timeouts").c_str()) * 10,
              std::atoi(rows.at("quiet.pauses").c_str()) * 9);
    EXPECT_GE(std::atoi(rows.at("readchar.ms").c_str()), 1000);
    // Unread input ends the first pause; the two after it sleep (Wine reports it again at once).
    EXPECT_EQ(rows.at("unread.results"), "0 0 0 ");
    EXPECT_GE(std::atoi(rows.at("unread.ms").c_str()), 50);
}

// 64 KiB in 1 KiB blocks to a peer slower than the writes, through Win32ComPort::Write.
std::string bulk_bytes() {
    std::string bytes(64 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// Where `received` first departs from the bulk bytes, and which bytes came there instead.
std::string first_departure(const std::string& received) {
    const std::string expected = bulk_bytes();
    if (received == expected)
        return "";
    const auto mismatch = std::mismatch(received.begin(), received.end(), expected.begin());
    const auto at = static_cast<std::size_t>(mismatch.first - received.begin());
    // The bytes repeat every 251, so a block's place is known only to that.
    return "from byte " + std::to_string(at) + " on, bytes of another place (offset " +
           std::to_string(expected.find(received.substr(at, 64))) + " modulo 251)";
}

ServedRun check_bulk_run(const ServedRun& run) {
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const auto rows = as_map(run);
    EXPECT_EQ(rows.count("bulk.sent") == 1 ? rows.at("bulk.sent") : "", "65536");
    EXPECT_EQ(rows.count("bulk.error") == 1 ? rows.at("bulk.error") : "", "0");
    EXPECT_EQ(rows.count("bulk.drained") == 1 ? rows.at("bulk.drained") : "", "0");
    EXPECT_EQ(run.sunk.size(), bulk_bytes().size());
    return run;
}

TEST_F(WineTest, BulkWritesToASlowPeerArriveWhole) {
    {
        SCOPED_TRACE("stand-in");
        MappedPty pty(m_com);
        const ServedRun run = check_bulk_run(
            run_served(pty, {ZELT_NATIVE_SEQUENCE, "bulk", std::to_string(m_com)}, kRunDeadline));
        EXPECT_EQ(first_departure(run.sunk), "");
    }
    SCOPED_TRACE("Wine");
    const ServedRun run =
        check_bulk_run(run_wine({"bulk", std::to_string(m_com)}, sequence_exe(), m_com));
    EXPECT_EQ(first_departure(run.sunk), "");
}

// A write that goes pending under Wine is finished before the next one starts. When Write started
// the next on the same OVERLAPPED while the first was in flight, Wine ran both and a later block
// reached the line first in one run of two to four (from byte 16384 on, bytes of another block).
TEST_F(WineTest, BulkWritesToASlowPeerArriveInOrder) {
    for (int run_number = 0; run_number < 4; ++run_number) {
        SCOPED_TRACE(run_number);
        const ServedRun run =
            check_bulk_run(run_wine({"bulk", std::to_string(m_com)}, sequence_exe(), m_com));
        EXPECT_EQ(first_departure(run.sunk), "");
    }
}

TEST_F(WineTest, ProgramsBuiltAgainstTheZipTalkToThePort) {
    for (const char* program : {"comlink_consumer.exe", "comlink_consumer_static.exe"}) {
        SCOPED_TRACE(program);
        const ServedRun run =
            run_wine({std::to_string(m_com + 1)},
                     env("ZELT_WINDOWS_BUILD") + "/consumer/" + program, m_com + 1);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        ASSERT_GE(run.rows.size(), 7u) << run.out;
        EXPECT_EQ(run.rows[0].second, "2 90 01");
        EXPECT_EQ(run.rows[1].second,
                  "Port type: MS Win32  BaudRate: 9600    ByteSize: 8  Parity: 0");
    }
}

} // namespace
