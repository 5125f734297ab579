// The link's timed waits over a Win32ComPort on a pty: between two polls the port's Idle
// pauses in the kernel, so a wait that nothing ends takes about one pause a millisecond.
#include "PortLink.h"
#include "Win32ComPort.h"
#include "mapped_pty.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace comlink_test {
namespace {

constexpr int kWaitIndex = 12;
constexpr int kTimeoutMs = 50;
// One pause or yield per millisecond of the time-out, with room for the first and last.
constexpr unsigned kMostClockCalls = kTimeoutMs + 10;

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
     0},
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

} // namespace
} // namespace comlink_test
