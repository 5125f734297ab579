// The FTDI adapter pulled out while the dialog's conversation polls it, then plugged back in:
// the port says so at once, nothing hangs or spins, and the adapter keeps its name.
#include "tests/drivers/guest/hang_up_watch.h"
#include "tests/drivers/guest/lab_guest.h"

#include "LineSettings.h"
#include "PortLink.h"
#include "probe/ProbeConversation.h"
#include "platform/win32/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace lab {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The real clock, counting the program's Sleep calls and pauses on a device.
class CountingClock final : public platform::Clock {
public:
    std::uint32_t tick_count() override { return platform::system_clock().tick_count(); }
    void sleep(std::uint32_t milliseconds) override {
        ++m_sleeps;
        platform::system_clock().sleep(milliseconds);
    }
    platform::DeviceWait wait_for_device(int fd, platform::Watch watch,
                                         std::uint32_t milliseconds) override {
        ++m_sleeps;
        return platform::system_clock().wait_for_device(fd, watch, milliseconds);
    }
    unsigned sleeps() const { return m_sleeps; }

private:
    std::atomic<unsigned> m_sleeps{0};
};

std::string usb_ttys() {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
        if (entry.path().filename().string().rfind("ttyUSB", 0) == 0)
            names += entry.path().filename().string() + " ";
    }
    return names.empty() ? "none" : names;
}

// The conversation's objects end with the case, and an adapter left unplugged by a failure is
// plugged back, so that the cases after this one find it.
class UnplugFtdi : public ::testing::Test {
protected:
    void TearDown() override {
        m_conversation.DeleteObjects();
        if (!std::filesystem::exists(guest_devices().ftdi_tty)) {
            ask_host(k_replug_ftdi, 30s);
            poll_until([] { return std::filesystem::exists(guest_devices().ftdi_tty); }, 30s);
        }
    }

    ComPort* m_port = nullptr;
    PortLink* m_link = nullptr;
    LineSettings* m_settings = nullptr;
    CProbeConversation m_conversation{m_port, m_link, m_settings};
};

TEST_F(UnplugFtdi, ConversationSeesTheDeviceGoneAndTheReplugWorksUnderTheOldName) {
    CProbeConversation& conversation = m_conversation;
    ProbeBinaryReading reading{};
    ASSERT_EQ(conversation.Open(k_ftdi_com), PROBE_OPEN_READY) << "no probe behind the adapter";
    ASSERT_EQ(conversation.ReadBinary(&reading), PROBE_READ_OK);

    HangUpWatch watch(guest_devices().ftdi_tty);
    ASSERT_TRUE(watch.opened());
    CountingClock clock;
    platform::ScopedClock counted(clock);
    send_request(k_unplug_ftdi);

    // Readings go on, as a user's clicks would, until one says the device is gone.
    ProbeReadResult result = PROBE_READ_OK;
    Clock::time_point gone_at{};
    const auto give_up = Clock::now() + 30s;
    while (result != PROBE_READ_DEVICE_GONE && Clock::now() < give_up) {
        const auto start = Clock::now();
        result = conversation.ReadBinary(&reading);
        gone_at = Clock::now();
        ASSERT_LT(gone_at - start, std::chrono::milliseconds(PROBE_REPLY_WAIT_MS + 500))
            << "a reading hung past its bound";
    }
    ASSERT_EQ(result, PROBE_READ_DEVICE_GONE) << "the unplug was never reported";
    std::optional<Clock::time_point> hung_up = watch.hang_up();
    ASSERT_TRUE(hung_up.has_value()) << "the kernel reported no hang-up";
    EXPECT_LE(gone_at - *hung_up, 100ms) << "the port noticed the unplug late";
    std::printf(
        "lab: the reading said device gone %lld us after the kernel's hang-up\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(gone_at - *hung_up).count()));

    // A gone device costs no more waiting: the readings end without a pause.
    const unsigned sleeps = clock.sleeps();
    char text[PROBE_REPLY_BUFFER];
    EXPECT_EQ(conversation.ReadBinary(&reading), PROBE_READ_DEVICE_GONE);
    EXPECT_EQ(conversation.ReadAscii(text), PROBE_READ_DEVICE_GONE);
    EXPECT_EQ(clock.sleeps(), sleeps) << "readings on a gone device waited";

    ASSERT_TRUE(wait_for_ack(k_unplug_ftdi, 30s)) << "the host could not unplug the adapter";
    EXPECT_EQ(conversation.Open(k_ftdi_com), PROBE_OPEN_NO_PORT) << "COM7:No Port while unplugged";

    ASSERT_TRUE(ask_host(k_replug_ftdi, 30s)) << "the host could not plug the adapter back";
    ASSERT_TRUE(poll_until([] { return std::filesystem::exists("/dev/ttyUSB0"); }, 30s))
        << "the adapter did not come back as ttyUSB0; USB ttys: " << usb_ttys();
    EXPECT_FALSE(std::filesystem::exists("/dev/ttyUSB1")) << "USB ttys: " << usb_ttys();
    EXPECT_EQ(conversation.Open(k_ftdi_com), PROBE_OPEN_READY) << "Open Port after the replug";
    EXPECT_EQ(conversation.ReadBinary(&reading), PROBE_READ_OK);
    EXPECT_NEAR(reading.dFahrenheit, k_probe_fahrenheit, 0.05);
}

} // namespace
} // namespace lab
