// The dialog's conversation over the real 8250 driver, with zelt-sim on the other end of the
// host's pty: it answers only at 9600, so the line settings must reach the wire.
#include "tests/drivers/guest/lab_guest.h"

#include "LineSettings.h"
#include "PortLink.h"
#include "probe/ProbeConversation.h"

#include <gtest/gtest.h>

namespace lab {
namespace {

TEST(ConversationOn8250, ReadyThenBinaryAndAsciiReadingsFromZeltSim) {
    ComPort* port = nullptr;
    PortLink* link = nullptr;
    LineSettings* settings = nullptr;
    CProbeConversation conversation(port, link, settings);

    ASSERT_EQ(conversation.Open(k_sim_com), PROBE_OPEN_READY)
        << "Open Port on " << guest_devices().sim_tty
        << " did not get the identify reply 'T' from zelt-sim (it answers only at 9600 8N1)";
    SideDescriptor side(guest_devices().sim_tty);
    EXPECT_EQ(side.speeds(), std::make_pair(9600u, 9600u)) << "the line's speeds during the talk";

    ProbeBinaryReading reading{};
    ASSERT_EQ(conversation.ReadBinary(&reading), PROBE_READ_OK) << "Read Binary got no reading";
    EXPECT_NEAR(reading.dFahrenheit, k_probe_fahrenheit, 0.05);

    char text[PROBE_REPLY_BUFFER] = {};
    ASSERT_EQ(conversation.ReadAscii(text), PROBE_READ_OK) << "Read ASCII got no reading";
    EXPECT_EQ(std::string(text), k_probe_ascii);
    conversation.DeleteObjects();
}

} // namespace
} // namespace lab
