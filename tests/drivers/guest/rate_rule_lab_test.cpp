// A rate the 8250 driver accepts and reads back unchanged, while the UART's divisor of its base
// clock runs another one: the port refuses it and the line keeps the earlier rate.
#include "tests/drivers/guest/lab_guest.h"

#include "Win32ComPort.h"

#include <gtest/gtest.h>

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace lab {
namespace {

TEST(RateRuleOn8250, RateTheBaseClockRunsOffToleranceIsRefused) {
    Win32ComPort port(k_pci_com - 1, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    SideDescriptor side(guest_devices().pci_tty);
    serial_struct serial{};
    ASSERT_EQ(ioctl(side.fd(), TIOCGSERIAL, &serial), 0);
    ASSERT_EQ(serial.baud_base, 115200) << "the case assumes QEMU's 1.8432 MHz UART clock";
    ASSERT_EQ(port.SetLineSettings(19200, 'N', 8, 1), CL_OK);

    // 115200 / 31250 rounds to a divisor of 4: the UART runs 28800, 7.8 % slow.
    const int result = port.SetLineSettings(31250, 'N', 8, 1);
    EXPECT_NE(result, CL_OK) << "31250 runs as 28800 on this UART; the port said it was set";
    EXPECT_EQ(port.PeekLastError(), result);
    EXPECT_EQ(side.speeds(), std::make_pair(19200u, 19200u)) << "the earlier rate is gone";

    // A divisor that lands within the tolerance is kept: 56000 runs as 57600, 2.9 % off.
    EXPECT_EQ(port.SetLineSettings(56000, 'N', 8, 1), CL_OK);
}

} // namespace
} // namespace lab
