// The rate the hardware runs under each driver's divisor rule, and which ttys follow which rule.
#include "platform/comm/line_rate_rules.h"

#include <gtest/gtest.h>

namespace platform::tty {
namespace {

struct RateRow {
    RateRule rule;
    unsigned base_rate;
    unsigned asked;
    unsigned runs;
};

class HardwareRate : public ::testing::TestWithParam<RateRow> {};

TEST_P(HardwareRate, IsTheDriversDivisorOfItsClock) {
    const RateRow& row = GetParam();
    EXPECT_EQ(hardware_rate({row.rule, row.base_rate}, row.asked), row.runs);
}

INSTANTIATE_TEST_SUITE_P(Rules, HardwareRate,
                         ::testing::Values(
                             // 1.8432 MHz UART: whole divisors of 115200.
                             RateRow{RateRule::uart_base_divisor, 115200, 9600, 9600},
                             RateRow{RateRule::uart_base_divisor, 115200, 115200, 115200},
                             RateRow{RateRule::uart_base_divisor, 115200, 31250, 28800},
                             RateRow{RateRule::uart_base_divisor, 115200, 56000, 57600},
                             RateRow{RateRule::uart_base_divisor, 115200, 200000, 115200},
                             // A PCI card's faster clock.
                             RateRow{RateRule::uart_base_divisor, 921600, 31250, 31779},
                             // ch341: 48 MHz over a prescaler and divisor.
                             RateRow{RateRule::ch341_divisor, 0, 9600, 9615},
                             RateRow{RateRule::ch341_divisor, 0, 115200, 115384},
                             RateRow{RateRule::ch341_divisor, 0, 921600, 923076},
                             RateRow{RateRule::ch341_divisor, 0, 2000000, 2000000},
                             RateRow{RateRule::ch341_divisor, 0, 2500000, 2000000},
                             RateRow{RateRule::ch341_divisor, 0, 3000000, 3000000},
                             RateRow{RateRule::ch341_divisor, 0, 4000000, 3000000},
                             RateRow{RateRule::ch341_divisor, 0, 50, 50},
                             RateRow{RateRule::ch341_divisor, 0, 300, 300},
                             // Drivers that report what they run.
                             RateRow{RateRule::as_reported, 0, 31250, 31250}));

TEST(LineClock, FollowsTheDriverAndTheUartType) {
    EXPECT_EQ(line_clock_of("ttyS4", "serial", 4, 115200).rule, RateRule::uart_base_divisor);
    EXPECT_EQ(line_clock_of("ttyS4", "serial", 4, 115200).base_rate, 115200u);
    EXPECT_EQ(line_clock_of("ttyS0", "serial8250", 4, 115200).rule, RateRule::uart_base_divisor);
    EXPECT_EQ(line_clock_of("ttyUSB0", "ch341-uart", 0, 0).rule, RateRule::ch341_divisor);
    // A 16C950 (type 10) and a UART of another driver have other dividers.
    EXPECT_EQ(line_clock_of("ttyS4", "serial", 10, 115200).rule, RateRule::as_reported);
    EXPECT_EQ(line_clock_of("ttyS4", "dw-apb-uart", 4, 115200).rule, RateRule::as_reported);
    // usb-serial ports answer TIOCGSERIAL too.
    EXPECT_EQ(line_clock_of("ttyUSB0", "ftdi_sio", 4, 115200).rule, RateRule::as_reported);
    EXPECT_EQ(line_clock_of("ttyS4", "serial", 4, 0).rule, RateRule::as_reported);
}

} // namespace
} // namespace platform::tty
