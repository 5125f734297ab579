// DCB -> termios on the tty driver: what each DCB reaches in the termios the other side of a
// pty reads back, what the mapping writes for fields a pty cannot keep, and refused DCBs.
#include "tests/support/mapped_pty.h"
#include "platform/comm/dcb_termios.h"
#include "platform/comm/termios2_speed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>
#include <termios.h>
#include <unistd.h>

namespace platform::comm {
namespace {

using test_support::MappedPty;

// Each row of k_line_cases drives one parameterized test that takes a DCB from a pty-backed
// handle, edits it, applies it with SetCommState, and compares the termios read on the slave side
// against the row's masked expectations and the kernel line rates. PtySpeedSequence applies rates
// one after another, sometimes after another program left the line at a custom rate, and checks
// that input and output rates stay equal. Further tests check that the XON/XOFF characters reach
// VSTART/VSTOP and that DCB fields with no termios home come back unchanged. RefusedDcb checks
// that invalid DCBs fail with ERROR_INVALID_PARAMETER without touching c_cflag. FormatMapping
// round-trips size and parity bits through dcb_to_termios and termios_to_dcb directly.
struct LineCase {
    const char* name;
    std::function<void(DCB&)> edit;
    tcflag_t cflag_mask;
    tcflag_t cflag_expected;
    tcflag_t iflag_mask;
    tcflag_t iflag_expected;
    unsigned speed;
};

// Bits a pty keeps (it forces CS8 and clears PARENB, so those are checked on the mapping).
constexpr tcflag_t k_kept = PARODD | CMSPAR | CSTOPB | CRTSCTS;

// A zero mask means the row checks only the speed and the fixed raw-mode bits. The first row also
// checks that a DCB edited only for its rate sets none of the kept cflag bits and neither IXON nor
// IXOFF. The 250000 and 31250 rows use rates with no standard Bxxx constant, so they pass only if
// such a rate still reaches the line as that exact number.
const LineCase k_line_cases[] = {
    {"standard_9600_8N1", [](DCB& d) { d.BaudRate = 9600; }, k_kept, 0, IXON | IXOFF, 0, 9600},
    {"standard_115200", [](DCB& d) { d.BaudRate = 115200; }, 0, 0, 0, 0, 115200},
    {"odd_rate_250000_via_termios2", [](DCB& d) { d.BaudRate = 250000; }, 0, 0, 0, 0, 250000},
    {"odd_rate_31250", [](DCB& d) { d.BaudRate = 31250; }, 0, 0, 0, 0, 31250},
    {"two_stop_bits", [](DCB& d) { d.StopBits = TWOSTOPBITS; }, CSTOPB, CSTOPB, 0, 0, 9600},
    {"one_and_a_half_with_5_bits",
     [](DCB& d) {
         // Five data bits with 1.5 stop bits is accepted and shows up as CSTOPB, since termios has
         // no 1.5 setting. The same stop code with 8 data bits is in the refused table.
         d.ByteSize = 5;
         d.StopBits = ONE5STOPBITS;
     },
     CSTOPB, CSTOPB, 0, 0, 9600},
    {"odd_parity", [](DCB& d) { d.Parity = ODDPARITY; }, PARODD | CMSPAR, PARODD, 0, 0, 9600},
    {"mark_parity", [](DCB& d) { d.Parity = MARKPARITY; }, PARODD | CMSPAR, PARODD | CMSPAR, 0, 0,
     9600},
    {"space_parity", [](DCB& d) { d.Parity = SPACEPARITY; }, PARODD | CMSPAR, CMSPAR, 0, 0, 9600},
    {"parity_check",
     [](DCB& d) {
         // INPCK is checked only in c_iflag, because the pty clears PARENB; the parity-enable bit
         // itself is covered by FormatMapping.
         d.Parity = EVENPARITY;
         d.fParity = 1;
     },
     0, 0, INPCK, INPCK, 9600},
    {"cts_flow", [](DCB& d) { d.fOutxCtsFlow = 1; }, CRTSCTS, CRTSCTS, 0, 0, 9600},
    {"rts_handshake", [](DCB& d) { d.fRtsControl = RTS_CONTROL_HANDSHAKE; }, CRTSCTS, CRTSCTS, 0, 0,
     9600},
    {"xon_xoff_both_ways",
     [](DCB& d) {
         // Both directions give IXON|IXOFF. The CRTSCTS mask with expected 0 checks that software
         // flow control does not also turn on hardware flow control. The next row shows that fOutX
         // alone gives only IXON.
         d.fOutX = 1;
         d.fInX = 1;
     },
     CRTSCTS, 0, IXON | IXOFF, IXON | IXOFF, 9600},
    {"xon_out_only", [](DCB& d) { d.fOutX = 1; }, 0, 0, IXON | IXOFF, IXON, 9600},
};

// gtest uses this overload when it prints a failing parameter, so the failure shows the row name
// instead of the struct's raw bytes.
void PrintTo(const LineCase& row, std::ostream* out) {
    *out << row.name;
}

class PtyLineSettings : public ::testing::TestWithParam<LineCase> {};

TEST_P(PtyLineSettings, ReachesTheTermiosTheOtherSideReads) {
    const LineCase& row = GetParam();
    // Each test in this file passes its own number, from 21 to 25.
    MappedPty pty(21);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(handle, &dcb));
    // Every row starts from 9600 before its edit, so rows that leave BaudRate alone expect 9600.
    dcb.BaudRate = 9600;
    row.edit(dcb);
    ASSERT_TRUE(SetCommState(handle, &dcb)) << GetLastError();

    termios seen{};
    ASSERT_EQ(tcgetattr(pty.slave(), &seen), 0);
    EXPECT_EQ(seen.c_cflag & row.cflag_mask, row.cflag_expected);
    EXPECT_EQ(seen.c_iflag & row.iflag_mask, row.iflag_expected);
    // Whatever the row, the line must be raw: no canonical input, echo, signals or output
    // processing. The receiver must be on and modem lines ignored. VMIN and VTIME must be 0, so a
    // read returns at once with whatever is there.
    EXPECT_EQ(seen.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode";
    EXPECT_EQ(seen.c_oflag & OPOST, 0u);
    EXPECT_EQ(seen.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(seen.c_cc[VMIN], 0);
    EXPECT_EQ(seen.c_cc[VTIME], 0);
    // The rates are read as numbers through tty::read_line rather than from the termios Bxxx
    // codes. Both rates must equal the row's speed.
    tty::KernelLine line;
    ASSERT_TRUE(tty::read_line(pty.slave(), line).ok());
    EXPECT_EQ(line.output_rate, row.speed);
    EXPECT_EQ(line.input_rate, row.speed);

    DCB back{};
    ASSERT_TRUE(GetCommState(handle, &back));
    // Byte-for-byte equality means every field comes back as it was set, including those the pty
    // forces to other values.
    EXPECT_EQ(std::memcmp(&back, &dcb, sizeof dcb), 0) << "GetCommState gives back what was set";
    CloseHandle(handle);
}

// Naming each instance after its row gives test names such as
// Cases/PtyLineSettings.ReachesTheTermiosTheOtherSideReads/cts_flow. gtest requires these names to
// be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PtyLineSettings, ::testing::ValuesIn(k_line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SpeedSequenceCase {
    const char* name;
    unsigned left_by_another_program; // 0: the line is left as the pty starts
    std::vector<DWORD> rates;         // set in turn through SetCommState
};

void PrintTo(const SpeedSequenceCase& row, std::ostream* out) {
    *out << row.name;
}

// The first row presets the line to 250000 before the port is opened and then sets 19200. The
// others switch between standard and custom rates, for example 115200, then 31250, then 115200. A
// custom input rate left over from an earlier step would show up as a mismatch.
const SpeedSequenceCase k_speed_sequences[] = {
    {"fresh_port_on_a_line_left_at_250000", 250000, {19200}},
    {"custom_then_standard", 0, {250000, 9600}},
    {"custom_then_other_custom", 0, {250000, 31250}},
    {"standard_custom_standard", 0, {115200, 31250, 115200}},
};

class PtySpeedSequence : public ::testing::TestWithParam<SpeedSequenceCase> {};

TEST_P(PtySpeedSequence, InputSpeedFollowsTheOutputSpeed) {
    const SpeedSequenceCase& row = GetParam();
    MappedPty pty(25);
    if (row.left_by_another_program != 0) {
        tty::KernelLine line;
        ASSERT_TRUE(tty::read_line(pty.slave(), line).ok());
        // The custom rate is written straight to the slave before the open, as another program
        // might leave it. The first SetCommState must then not leave 250000 as the input rate.
        tty::set_line_speed(line, row.left_by_another_program, 0);
        ASSERT_TRUE(tty::write_line(pty.slave(), line).ok());
    }
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    for (DWORD rate : row.rates) {
        // One test checks several rates, so the current rate is added to any failure message.
        SCOPED_TRACE(rate);
        DCB dcb{};
        ASSERT_TRUE(GetCommState(handle, &dcb));
        dcb.BaudRate = rate;
        ASSERT_TRUE(SetCommState(handle, &dcb)) << GetLastError();
        tty::KernelLine line;
        ASSERT_TRUE(tty::read_line(pty.slave(), line).ok());
        EXPECT_EQ(line.output_rate, rate);
        EXPECT_EQ(line.input_rate, rate);
    }
    CloseHandle(handle);
}

INSTANTIATE_TEST_SUITE_P(Cases, PtySpeedSequence, ::testing::ValuesIn(k_speed_sequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PtyLineSettings, XonAndXoffCharactersReachStartAndStop) {
    MappedPty pty(22);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(handle, &dcb));
    // fOutX turns software flow control on. The test then expects XonChar in VSTART and XoffChar
    // in VSTOP.
    dcb.fOutX = 1;
    dcb.XonChar = 'Q';
    dcb.XoffChar = 'S';
    ASSERT_TRUE(SetCommState(handle, &dcb));
    termios seen{};
    ASSERT_EQ(tcgetattr(pty.slave(), &seen), 0);
    EXPECT_EQ(seen.c_cc[VSTART], 'Q');
    EXPECT_EQ(seen.c_cc[VSTOP], 'S');
    CloseHandle(handle);
}

TEST(PtyLineSettings, FieldsLinuxCannotHoldComeBackAsSet) {
    MappedPty pty(23);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(handle, &dcb));
    // A pty shows none of these fields in termios, and it forces 8 bits with no parity.
    // GetCommState must still return them exactly as set.
    dcb.ByteSize = 7;
    dcb.Parity = EVENPARITY;
    dcb.fOutxDsrFlow = 1;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fDsrSensitivity = 1;
    dcb.fNull = 1;
    dcb.XonLim = 1024;
    dcb.XoffLim = 128;
    dcb.EvtChar = '\x7e';
    dcb.EofChar = '\x1a';
    ASSERT_TRUE(SetCommState(handle, &dcb)) << GetLastError();
    DCB back{};
    ASSERT_TRUE(GetCommState(handle, &back));
    EXPECT_EQ(std::memcmp(&back, &dcb, sizeof dcb), 0);
    CloseHandle(handle);
}

struct RefusedCase {
    const char* name;
    std::function<void(DCB&)> edit;
};

// Each edit makes one invalid DCB: a size outside 5 to 8, a zero rate, a parity or stop code
// outside the defined ones, a 1.5 or 2 stop-bit choice not allowed with that size, or equal XON
// and XOFF characters while input XON/XOFF is on.
const RefusedCase k_refused_cases[] = {
    {"byte_size_4", [](DCB& d) { d.ByteSize = 4; }},
    {"byte_size_9", [](DCB& d) { d.ByteSize = 9; }},
    {"baud_0", [](DCB& d) { d.BaudRate = 0; }},
    {"one_and_a_half_with_8_bits", [](DCB& d) { d.StopBits = ONE5STOPBITS; }},
    {"two_stop_bits_with_5_bits",
     [](DCB& d) {
         d.ByteSize = 5;
         d.StopBits = TWOSTOPBITS;
     }},
    {"parity_code_5", [](DCB& d) { d.Parity = 5; }},
    {"stop_code_3", [](DCB& d) { d.StopBits = 3; }},
    {"xon_equals_xoff",
     [](DCB& d) {
         d.fInX = 1;
         d.XonChar = d.XoffChar;
     }},
};

void PrintTo(const RefusedCase& row, std::ostream* out) {
    *out << row.name;
}

class RefusedDcb : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedDcb, FailsWithInvalidParameterAndChangesNothing) {
    MappedPty pty(24);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DCB before{};
    ASSERT_TRUE(GetCommState(handle, &before));
    termios seen_before{};
    ASSERT_EQ(tcgetattr(pty.slave(), &seen_before), 0);

    // The edit is made on a copy of the accepted DCB, so only the one invalid field differs from a
    // state the port already took.
    DCB dcb = before;
    GetParam().edit(dcb);
    EXPECT_FALSE(SetCommState(handle, &dcb));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    DCB after{};
    ASSERT_TRUE(GetCommState(handle, &after));
    // After the refusal, both the DCB and c_cflag must equal the snapshots taken before. The test
    // fails if any part of the bad DCB reached the line or the stored state.
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
    termios seen_after{};
    ASSERT_EQ(tcgetattr(pty.slave(), &seen_after), 0);
    EXPECT_EQ(seen_after.c_cflag, seen_before.c_cflag);
    CloseHandle(handle);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedDcb, ::testing::ValuesIn(k_refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
    const char* name;
    BYTE byte_size;
    BYTE parity;
    tcflag_t expected;
};

// Character size and parity enable, which a pty does not keep, checked on the mapping itself.
const FormatCase k_format_cases[] = {
    {"5N", 5, NOPARITY, CS5},
    {"6E", 6, EVENPARITY, CS6 | PARENB},
    {"7O", 7, ODDPARITY, CS7 | PARENB | PARODD},
    {"8M", 8, MARKPARITY, CS8 | PARENB | PARODD | CMSPAR},
    {"8S", 8, SPACEPARITY, CS8 | PARENB | CMSPAR},
};

void PrintTo(const FormatCase& row, std::ostream* out) {
    *out << row.name;
}

class FormatMapping : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatMapping, WritesSizeAndParityAndReadsThemBack) {
    const FormatCase& row = GetParam();
    DCB dcb{};
    dcb.ByteSize = row.byte_size;
    dcb.Parity = row.parity;
    termios attributes{};
    // c_cflag starts with every size and parity bit set, so a mapping that only ORs bits in fails.
    // For example, the 5N row expects exactly CS5, with PARENB, PARODD and CMSPAR all cleared.
    attributes.c_cflag = CS8 | PARENB | PARODD | CMSPAR;
    tty::dcb_to_termios(dcb, attributes);
    EXPECT_EQ(attributes.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR), row.expected);

    DCB back{};
    // The same ByteSize and Parity codes must be recovered from these bits alone; for example,
    // CS8|PARENB|CMSPAR must come back as SPACEPARITY.
    tty::termios_to_dcb(attributes, back);
    EXPECT_EQ(back.ByteSize, row.byte_size);
    EXPECT_EQ(back.Parity, row.parity);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatMapping, ::testing::ValuesIn(k_format_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace platform::comm
