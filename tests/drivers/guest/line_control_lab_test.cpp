// Line control on real UARTs: DTR and RTS through the 16550's loopback, a break from the host,
// low-latency mode, the transmit break on both drivers and every byte value through the wire.
#include "tests/drivers/guest/lab_guest.h"

#include "PortLink.h"
#include "Win32ComPort.h"

#include <gtest/gtest.h>

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace lab {
namespace {

using namespace std::chrono_literals;

// TIOCM_LOOP, the UART's loopback in the modem control bits; it lives in the kernel's termios
// header, which clashes with <termios.h>.
constexpr int k_modem_loopback = 0x8000;

// The 2-bit item of `line` in a status block.
int item(const LineStatusBlock& block, int line) {
    // Finds the layout entry for `line` and takes two bits of the byte at its shift; for example,
    // shift 4 over byte 0x30 gives 3. A line missing from the layout gives -1.
    for (const LineStatusItemPlace& place : g_lineStatusLayout) {
        if (place.nLine == line)
            return (block.bytes[place.nByte] >> place.nShift) & 3;
    }
    return -1;
}

// A port on the PCI 16550 with the UART's own loopback on: what the port sends comes back,
// and DTR and RTS come back as DSR and CTS.
class LoopbackOn8250 : public ::testing::Test {
protected:
    void SetUp() override {
        // m_port and m_side are already open here, because members are built before SetUp runs.
        ASSERT_EQ(m_port.PeekLastError(), CL_OK) << "cannot open " << guest_devices().pci_tty;
        ASSERT_TRUE(m_side.is_open());
        // Loopback is switched on through the side descriptor, beside the port's own descriptor.
        ASSERT_TRUE(m_side.set_modem_bits(k_modem_loopback, true)) << "TIOCM_LOOP refused";
    }
    // Loopback is switched off again so that later cases on the PCI UART see a normal line.
    void TearDown() override { m_side.set_modem_bits(k_modem_loopback, false); }

    // The port index is the COM number minus one.
    Win32ComPort m_port{k_pci_com - 1, 4096, 2048, 0};
    SideDescriptor m_side{guest_devices().pci_tty};
};

TEST_F(LoopbackOn8250, DtrAndRtsComeBackAsDsrAndCts) {
    // The four combinations end with both lines off, so the case leaves DTR and RTS low.
    const struct { int dtr, rts; } cases[] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE("DTR " + std::to_string(row.dtr) + ", RTS " + std::to_string(row.rts));
        // A call with 0 or 1 is expected to return the state it set; -1 only reads.
        EXPECT_EQ(m_port.LineState(LINE_DTR, row.dtr), row.dtr);
        EXPECT_EQ(m_port.LineState(LINE_RTS, row.rts), row.rts);
        EXPECT_EQ(m_port.LineState(LINE_DSR, -1), row.dtr) << "DSR through LineState";
        EXPECT_EQ(m_port.LineState(LINE_CTS, -1), row.rts) << "CTS through LineState";
        LineStatusBlock block{};
        EXPECT_EQ(m_port.GetLineStatus(&block), CL_OK);
        EXPECT_EQ(item(block, LINE_DTR), row.dtr);
        EXPECT_EQ(item(block, LINE_RTS), row.rts);
        EXPECT_EQ(item(block, LINE_DSR), row.dtr) << "DSR in the line status block";
        EXPECT_EQ(item(block, LINE_CTS), row.rts) << "CTS in the line status block";
    }
}

TEST_F(LoopbackOn8250, EveryByteValueEchoesUnchanged) {
    ASSERT_EQ(m_port.SetLineSettings(38400, 'N', 8, 1), CL_OK);
    // Byte values 0 to 255 in order, NUL included, so byte i must come back equal to i.
    std::string sent(256, '\0');
    for (int value = 0; value < 256; ++value)
        sent[static_cast<std::size_t>(value)] = static_cast<char>(value);
    ASSERT_EQ(m_port.Write(sent.data(), static_cast<std::uint32_t>(sent.size())), 256);
    std::string echoed;
    // poll_until's result is not checked; the size assertion after it reports the loss instead.
    poll_until(
        [&] {
            char buffer[256];
            int got = m_port.Read(buffer, sizeof buffer);
            // A negative Read counts as no bytes rather than shrinking the buffer.
            echoed.append(buffer, static_cast<std::size_t>(got > 0 ? got : 0));
            return echoed.size() >= sent.size();
        },
        10s);
    ASSERT_EQ(echoed.size(), sent.size()) << "bytes lost in the loop";
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(echoed[i])), static_cast<int>(i));
    LineStatusBlock block{};
    m_port.GetLineStatus(&block);
    EXPECT_EQ(block.bytes[3], 0) << "receive errors on a clean loop";
}

TEST(BreakOn8250, BreakFromTheHostArrivesAsBreakDetect) {
    Win32ComPort port(k_pci_com - 1, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    PortLink link(&port);
    // Starts non-zero so that a GetErrorFlags that never writes cannot pass as "no errors".
    LineErrorFlags flags = 0xFFFF;
    ASSERT_EQ(link.GetErrorFlags(&flags), CL_OK);
    ASSERT_EQ(flags, 0) << "errors before the break";

    // ask_host waits for the host's ack, so the break has been sent once this returns true.
    ASSERT_TRUE(ask_host(k_send_break, 10s)) << "the host could not send a break";
    EXPECT_TRUE(poll_until(
        [&] {
            // The status is polled on each try before the break-detect line is read.
            port.PollStatus();
            return port.LineState(LINE_BREAK_DETECT, -1) == 1;
        },
        5s))
        << "no break seen by the 8250 driver";
    EXPECT_EQ(link.GetErrorFlags(&flags), CL_OK);
    // Exactly the break flag is expected, with no other errors on top of it.
    EXPECT_EQ(flags, LEF_BREAK_DETECT);
}

class EachDriver : public ::testing::TestWithParam<int> {
protected:
    const std::string& device() const {
        // The parameter is a COM number; anything other than k_pci_com is taken to be the FTDI
        // adapter.
        return GetParam() == k_pci_com ? guest_devices().pci_tty : guest_devices().ftdi_tty;
    }
};

TEST_P(EachDriver, LowLatencyIsOnAfterOpen) {
    Win32ComPort port(GetParam() - 1, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    SideDescriptor side(device());
    int flags = side.serial_flags();
    ASSERT_GE(flags, 0) << "the driver has no serial flags";
    EXPECT_NE(flags & ASYNC_LOW_LATENCY, 0) << "low latency is off";
}

TEST_P(EachDriver, TransmitBreakIsSetAndCleared) {
    Win32ComPort port(GetParam() - 1, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    // 1 turns the break on, -1 reads it and 0 clears it; each call returns the break state.
    EXPECT_EQ(port.SetBreak(1), 1);
    EXPECT_EQ(port.SetBreak(-1), 1);
    EXPECT_EQ(port.SetBreak(0), 0);
    EXPECT_EQ(port.PeekLastError(), CL_OK);
}

INSTANTIATE_TEST_SUITE_P(Drivers, EachDriver, ::testing::Values(k_pci_com, k_ftdi_com),
                         [](const auto& info) {
                             // Gives instance names such as
                             // Drivers/EachDriver.LowLatencyIsOnAfterOpen/ftdi.
                             return std::string(info.param == k_pci_com ? "uart8250" : "ftdi");
                         });

} // namespace
} // namespace lab
