// Formats and rates through SetLineSettings, read back from the kernel beside the port: what
// the 8250 driver and ftdi_sio hold, and what each refuses.
#include "tests/drivers/guest/lab_guest.h"

#include "Win32ComPort.h"

#include <gtest/gtest.h>

#include <vector>

namespace lab {
namespace {

// Only the format bits are compared, so speed and other control flags in c_cflag cannot fail a
// case.
constexpr tcflag_t k_format_mask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

enum class Driver { uart_8250, ftdi_sio };

const std::string& device_of(Driver driver) {
    return driver == Driver::uart_8250 ? guest_devices().pci_tty : guest_devices().ftdi_tty;
}

int index_of(Driver driver) {
    // Port indexes are COM numbers minus one.
    return (driver == Driver::uart_8250 ? k_pci_com : k_ftdi_com) - 1;
}

struct FormatCase {
    Driver driver;
    int data_bits;
    char parity;
    int stop_bits;
};

tcflag_t expected_cflag(const FormatCase& row) {
    const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // data_bits must be 5 to 8 to index sizes; for example, 7 'E' 1 gives CS7 | PARENB, and 5 'N'
    // 1 gives CS5 | CSTOPB.
    tcflag_t bits = sizes[row.data_bits - 5];
    switch (row.parity) {
    case 'O':
        bits |= PARENB | PARODD;
        break;
    case 'E':
        bits |= PARENB;
        break;
    case 'M':
        // Mark is PARODD together with CMSPAR and space is CMSPAR without PARODD; 'N' and any
        // other letter add no parity bits.
        bits |= PARENB | PARODD | CMSPAR;
        break;
    case 'S':
        bits |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // Five data bits take one and a half stop bits, which the UART makes of CSTOPB.
    if (row.stop_bits == 2 || row.data_bits == 5)
        bits |= CSTOPB;
    return bits;
}

std::string case_name(const FormatCase& row) {
    // For example, "uart8250_7E1" or "ftdi_8N2", used both as the test name and by PrintTo.
    return std::string(row.driver == Driver::uart_8250 ? "uart8250_" : "ftdi_") +
           std::to_string(row.data_bits) + row.parity + std::to_string(row.stop_bits);
}

// Every format on the 16550. On the FTDI adapter the sizes it has, 7 and 8 bits, without mark
// and space parity: QEMU's adapter refuses them, which ftdi_sio logs but keeps in the termios.
std::vector<FormatCase> format_cases() {
    // That makes 4 × 5 × 2 = 40 rows for the 16550 and 2 × 3 × 2 = 12 for the FTDI adapter, 52 in
    // all.
    std::vector<FormatCase> rows;
    for (int data_bits = 5; data_bits <= 8; ++data_bits) {
        for (char parity : {'N', 'O', 'E', 'M', 'S'}) {
            for (int stop_bits : {1, 2})
                rows.push_back({Driver::uart_8250, data_bits, parity, stop_bits});
        }
    }
    for (int data_bits = 7; data_bits <= 8; ++data_bits) {
        for (char parity : {'N', 'O', 'E'}) {
            for (int stop_bits : {1, 2})
                rows.push_back({Driver::ftdi_sio, data_bits, parity, stop_bits});
        }
    }
    return rows;
}

// Lets gtest print a failing row by its case name instead of as raw bytes.
void PrintTo(const FormatCase& row, std::ostream* out) {
    *out << case_name(row);
}

class FormatHeldByTheDriver : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatHeldByTheDriver, ReadsBackFromTheKernel) {
    const FormatCase& row = GetParam();
    Win32ComPort port(index_of(row.driver), 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK) << "cannot open " << device_of(row.driver);
    SideDescriptor side(device_of(row.driver));
    ASSERT_TRUE(side.is_open());
    // The rate stays at 9600, so only the format changes between rows.
    ASSERT_EQ(port.SetLineSettings(9600, row.parity, row.data_bits, row.stop_bits), CL_OK)
        << "the driver refused a format it has";
    EXPECT_EQ(side.attributes().c_cflag & k_format_mask, expected_cflag(row))
        << "the kernel holds another format than the one set";
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatHeldByTheDriver, ::testing::ValuesIn(format_cases()),
                         [](const auto& info) { return case_name(info.param); });

TEST(FormatRefusedByTheDriver, SixDataBitsOnFtdiFailAndTheEarlierFormatStays) {
    Win32ComPort port(index_of(Driver::ftdi_sio), 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    SideDescriptor side(device_of(Driver::ftdi_sio));
    // 7E1 is set first, so there is a known earlier format to look for after the refusal.
    ASSERT_EQ(port.SetLineSettings(9600, 'E', 7, 1), CL_OK);

    const int result = port.SetLineSettings(9600, 'N', 6, 1);
    // MapLastError is read right after the failing call, before anything else can change the last
    // error.
    const int mapped = port.MapLastError();
    EXPECT_NE(result, CL_OK) << "ftdi_sio turns CS6 into another size; the port said it was set";
    EXPECT_EQ(result, mapped) << "the code is MapLastError's";
    EXPECT_EQ(port.PeekLastError(), result) << "the code is stored";
    // CS7 | PARENB with no CSTOPB is the 7E1 set before the refused 6N1.
    EXPECT_EQ(side.attributes().c_cflag & k_format_mask, tcflag_t(CS7 | PARENB))
        << "the earlier 7E1 is not back on the line";
}

bool rate_close(unsigned actual, unsigned wanted) {
    unsigned difference = actual > wanted ? actual - wanted : wanted - actual;
    // Within 3 %, computed in 64 bits. For a wanted 31250, 937 off passes (93700 ≤ 93750) and 938
    // off fails.
    return difference * 100ull <= wanted * 3ull;
}

TEST(RatesOn8250, RatesTheUartCannotRunAreRefusedAndTheEarlierRateStays) {
    Win32ComPort port(index_of(Driver::uart_8250), 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    SideDescriptor side(device_of(Driver::uart_8250));
    // 19200 is the earlier rate that each refused rate must leave in place.
    ASSERT_EQ(port.SetLineSettings(19200, 'N', 8, 1), CL_OK);
    // The UART's base rate is 115200: 250000 has no divisor, 3000000 is far above it.
    for (std::int32_t rate : {250000, 3000000}) {
        SCOPED_TRACE(rate);
        const int result = port.SetLineSettings(rate, 'N', 8, 1);
        const int mapped = port.MapLastError();
        EXPECT_NE(result, CL_OK) << "a rate the driver does not run was reported as set";
        EXPECT_EQ(result, mapped);
        EXPECT_EQ(port.PeekLastError(), result);
        // The pair is (output, input), so both directions must still read 19200.
        EXPECT_EQ(side.speeds(), std::make_pair(19200u, 19200u)) << "the earlier rate is gone";
    }
}

TEST(RatesOnFtdi, RatesTheAdapterRunsAreKept) {
    Win32ComPort port(index_of(Driver::ftdi_sio), 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    SideDescriptor side(device_of(Driver::ftdi_sio));
    // Custom rates come first and end on standard 115200, which checks that a standard rate still
    // sets after them.
    for (std::int32_t rate : {250000, 31250, 3000000, 115200}) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(port.SetLineSettings(rate, 'N', 8, 1), CL_OK);
        auto [output_rate, input_rate] = side.speeds();
        EXPECT_TRUE(rate_close(output_rate, static_cast<unsigned>(rate))) << output_rate;
        EXPECT_TRUE(rate_close(input_rate, static_cast<unsigned>(rate))) << input_rate;
    }
}

TEST(RatesOnFtdi, StandardRateAfterACustomOneRunsBothDirections) {
    Win32ComPort port(index_of(Driver::ftdi_sio), 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    SideDescriptor side(device_of(Driver::ftdi_sio));
    // A custom rate first, so the standard rate below has to replace it in both directions.
    ASSERT_EQ(port.SetLineSettings(250000, 'N', 8, 1), CL_OK);
    ASSERT_EQ(port.SetLineSettings(9600, 'N', 8, 1), CL_OK);
    EXPECT_EQ(side.speeds(), std::make_pair(9600u, 9600u))
        << "output and input speed differ after a custom rate";
}

} // namespace
} // namespace lab
