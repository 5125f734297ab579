// The link's timed waits over a Win32ComPort on a pty: the port blocks in the kernel once for
// the time left, and a device that is gone (the peer closed) ends the wait at once.
#include "PortLink.h"
#include "Win32ComPort.h"
#include "tests/support/mapped_pty.h"
#include "platform/win32/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace comlink_test {
namespace {

constexpr int kWaitIndex = 12;
constexpr int kTimeoutMs = 50;
// One blocking pause for the whole time-out, and one more should a signal cut it short.
constexpr unsigned kMostClockCalls = 2;

// The system clock, counting every sleep and pause made through it.
class CountingClock final : public platform::Clock {
public:
    std::uint32_t tick_count() override { return platform::system_clock().tick_count(); }
    void sleep(std::uint32_t milliseconds) override {
        ++m_calls;
        platform::system_clock().sleep(milliseconds);
    }
    platform::DeviceWait wait_for_device(int fd, platform::Watch watch,
                                         std::uint32_t milliseconds) override {
        ++m_calls;
        return platform::system_clock().wait_for_device(fd, watch, milliseconds);
    }
    unsigned calls() const { return m_calls; }

private:
    unsigned m_calls = 0;
};

struct WaitCase {
    const char* name;
    bool peer_gone;
    std::function<int(PortLink&)> wait; // returns the wait's result
    int expected;
};

const WaitCase kWaitCases[] = {
    {"ReadCharOnAnEmptyPort", false, [](PortLink& link) { return link.ReadChar(kTimeoutMs); },
     CL_ERR_NO_DATA},
    {"ReadOnAnEmptyPort", false,
     [](PortLink& link) {
         char buffer[3];
         return link.Read(buffer, 2, kTimeoutMs);
     },
     0},
    {"ReadOnAPortWhoseDeviceIsGone", true,
     [](PortLink& link) {
         char buffer[3];
         return link.Read(buffer, 2, kTimeoutMs);
     },
     CL_ERR_HARDWARE},
    {"ReadCharOnAPortWhoseDeviceIsGone", true,
     [](PortLink& link) { return link.ReadChar(kTimeoutMs); }, CL_ERR_HARDWARE},
};

void PrintTo(const WaitCase& c, std::ostream* out) {
    *out << c.name;
}

class Win32PortWait : public ::testing::TestWithParam<WaitCase> {
protected:
    void SetUp() override { std::memset(g_portOpenCount, 0, sizeof g_portOpenCount); }
    test_support::MappedPty m_pty{kWaitIndex + 1};
};

TEST_P(Win32PortWait, TimedWaitPausesInsteadOfSpinning) {
    const WaitCase& c = GetParam();
    Win32ComPort port(kWaitIndex, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    PortLink link(&port);
    if (c.peer_gone)
        m_pty.close_master();

    CountingClock clock;
    platform::ScopedClock scoped(clock);
    EXPECT_EQ(c.wait(link), c.expected);
    EXPECT_LE(clock.calls(), kMostClockCalls);
    EXPECT_EQ(port.PeekLastError(), c.peer_gone ? CL_ERR_HARDWARE : CL_OK);
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32PortWait, ::testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32PortWait, PeerClosingDuringTheWaitEndsItWithHardware) {
    Win32ComPort port(kWaitIndex, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    PortLink link(&port);
    std::thread peer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_pty.close_master();
    });

    CountingClock clock;
    platform::ScopedClock scoped(clock);
    char buffer[3];
    // Without the hang-up ending it, the wait would return 0 after 20 s.
    EXPECT_EQ(link.Read(buffer, 2, 20000), CL_ERR_HARDWARE);
    peer.join();
    EXPECT_LE(clock.calls(), kMostClockCalls);
    EXPECT_EQ(port.PeekLastError(), CL_ERR_HARDWARE);
}

} // namespace
} // namespace comlink_test
