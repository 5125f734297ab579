// The link's timed waits over a Win32ComPort on the virtual device and a test clock: the port
// itself blocks once for the time left; a derived class whose Idle is a hook is still called
// every millisecond; a device that is gone ends the wait at once.
#include "PortLink.h"
#include "Win32ComPort.h"
#include "tests/comlink/win32/win32_port_fixture.h"

#include "platform/win32/clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>

namespace comlink_test {
namespace {

using ::testing::ElementsAre;

// A test clock that moves only by the pauses taken and hands the device the bytes due by then.
class ArrivalClock final : public platform::Clock {
public:
    ArrivalClock(platform::comm::VirtualDevice& device, std::uint32_t start)
        : m_device(device), m_now(start) {}
    void deliver_at(std::uint32_t tick, std::string bytes) { m_due.emplace(tick, bytes); }

    std::uint32_t tick_count() override { return m_now; }
    void sleep(std::uint32_t milliseconds) override {
        m_now += milliseconds;
        // Wrap-aware: a tick is due once it lies less than half the range behind now.
        for (auto it = m_due.begin(); it != m_due.end();) {
            if (m_now - it->first < 0x80000000u) {
                m_device.queue_receive(it->second);
                it = m_due.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    platform::comm::VirtualDevice& m_device;
    std::uint32_t m_now;
    std::multimap<std::uint32_t, std::string> m_due;
};

// Idle as a user's hook: counted, and passed on to the port's own pause.
class HookedPort : public Win32ComPort {
public:
    using Win32ComPort::Win32ComPort;
    int Idle() override {
        ++m_hooks;
        if (m_abort_at != 0 && m_hooks >= m_abort_at)
            return -55;
        return Win32ComPort::Idle();
    }
    int m_hooks = 0;
    int m_abort_at = 0;
};

class BlockingWaitTest : public Win32PortTest {
protected:
    // A port of the given class with a link over it, and the device's call log cleared after
    // them. The link goes before the port.
    template <class Port> Port& open() {
        auto port = std::make_unique<Port>(kPortIndex, kRxSize, kTxSize, 0);
        Port& opened = *port;
        EXPECT_EQ(opened.PeekLastError(), CL_OK);
        m_port = std::move(port);
        m_link = std::make_unique<PortLink>(m_port.get());
        m_device->clear_calls();
        return opened;
    }
    void TearDown() override {
        m_link.reset();
        m_port.reset();
        Win32PortTest::TearDown();
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const std::string& call : calls())
            n += call == text ? 1 : 0;
        return n;
    }

    std::unique_ptr<Win32ComPort> m_port;
    std::unique_ptr<PortLink> m_link;
};

struct DeadlineCase {
    const char* name;
    std::uint32_t start;   // tick count when the wait starts
    std::uint32_t arrival; // ms after the start; 0 for no byte
    int expected;
    std::uint32_t ends_after; // ms after the start
};

void PrintTo(const DeadlineCase& c, std::ostream* os) {
    *os << c.name;
}

class DeadlineTest : public BlockingWaitTest, public ::testing::WithParamInterface<DeadlineCase> {};

TEST_P(DeadlineTest, ReadCharBlocksOnceAndEndsAtInputOrAtTheDeadline) {
    const DeadlineCase& c = GetParam();
    ArrivalClock clock(*m_device, c.start);
    platform::ScopedClock scoped(clock);
    open<Win32ComPort>();
    if (c.arrival != 0)
        clock.deliver_at(c.start + c.arrival, "q");

    EXPECT_EQ(m_link->ReadChar(100), c.expected);
    EXPECT_EQ(clock.tick_count() - c.start, c.ends_after);
    EXPECT_EQ(count("WaitCommInput(100)"), 1);
    EXPECT_EQ(count("WaitCommInput(1)"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeadlineTest,
    ::testing::Values(DeadlineCase{"ByteAt40", 0, 40, 'q', 40},
                      DeadlineCase{"ByteAt99", 0, 99, 'q', 99},
                      DeadlineCase{"ByteAtTheLimit", 0, 100, 'q', 100},
                      DeadlineCase{"ByteAfterTheLimit", 0, 101, CL_ERR_NO_DATA, 100},
                      DeadlineCase{"NoByte", 5000, 0, CL_ERR_NO_DATA, 100},
                      DeadlineCase{"NoByteDeadlinePastWrap", 0xFFFFFFC0u, 0, CL_ERR_NO_DATA, 100},
                      DeadlineCase{"ByteAfterWrap", 0xFFFFFFC0u, 80, 'q', 80}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockingWaitTest, ReadWaitsForTheTimeLeftAfterEachPiece) {
    ArrivalClock clock(*m_device, 0);
    platform::ScopedClock scoped(clock);
    open<Win32ComPort>();
    m_device->queue_receive("ab");
    clock.deliver_at(30, "cd");
    clock.deliver_at(150, "e");

    char buffer[8] = {};
    EXPECT_EQ(m_link->Read(buffer, 5, 100), 4);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(clock.tick_count(), 100u);
    EXPECT_THAT(calls(), ElementsAre("ReadFile(5)", "WaitCommInput(100)", "ReadFile(3)",
                                     "WaitCommInput(70)", "ReadFile(1)"));
}

TEST_F(BlockingWaitTest, WriteCharPausesOnceForTheDelay) {
    ArrivalClock clock(*m_device, 0);
    platform::ScopedClock scoped(clock);
    open<Win32ComPort>();
    m_link->m_nCharDelay = 10;

    EXPECT_EQ(m_link->WriteChar('A'), 0);
    EXPECT_EQ(clock.tick_count(), 10u);
    EXPECT_THAT(calls(), ElementsAre("WriteFile(1)", "WaitCommInput(10)"));
}

TEST_F(BlockingWaitTest, DerivedIdleIsStillCalledEveryMillisecond) {
    ArrivalClock clock(*m_device, 0);
    platform::ScopedClock scoped(clock);
    HookedPort& port = open<HookedPort>();
    clock.deliver_at(40, "q");

    EXPECT_EQ(m_link->ReadChar(100), 'q');
    EXPECT_EQ(port.m_hooks, 40);
    EXPECT_EQ(count("WaitCommInput(1)"), 40);
    EXPECT_EQ(clock.tick_count(), 40u);

    char buffer[4];
    EXPECT_EQ(m_link->Read(buffer, 2, 100), 0);
    EXPECT_EQ(port.m_hooks, 140);
    EXPECT_EQ(clock.tick_count(), 140u);
}

TEST_F(BlockingWaitTest, DerivedIdleStillEndsTheWaitWithItsResult) {
    ArrivalClock clock(*m_device, 0);
    platform::ScopedClock scoped(clock);
    HookedPort& port = open<HookedPort>();
    port.m_abort_at = 3;
    EXPECT_EQ(m_link->ReadChar(100), -55);
    EXPECT_EQ(clock.tick_count(), 2u);
}

// How the device goes away: before the wait (found by the read) or during it (found by the pause).
struct GoneCase {
    const char* name;
    bool derived; // a HookedPort instead of a Win32ComPort
    bool found_by_pause;
    std::function<int(PortLink&)> wait;
    std::uint32_t ends_after;
};

void PrintTo(const GoneCase& c, std::ostream* os) {
    *os << c.name;
}

int read_two(PortLink& link) {
    char buffer[3];
    return link.Read(buffer, 2, 2000);
}
int read_char(PortLink& link) {
    return link.ReadChar(2000);
}

class GoneDeviceTest : public BlockingWaitTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(GoneDeviceTest, EndsTheWaitAtOnceWithHardware) {
    const GoneCase& c = GetParam();
    ArrivalClock clock(*m_device, 0);
    platform::ScopedClock scoped(clock);
    Win32ComPort& port = c.derived ? open<HookedPort>() : open<Win32ComPort>();
    if (c.found_by_pause)
        m_device->fail("WaitCommInput", ERROR_DEVICE_NOT_CONNECTED);
    else
        m_device->unplug();

    EXPECT_EQ(c.wait(*m_link), CL_ERR_HARDWARE);
    EXPECT_EQ(port.PeekLastError(), CL_ERR_HARDWARE);
    EXPECT_EQ(clock.tick_count(), c.ends_after);
    EXPECT_EQ(port.Idle(), CL_ERR_HARDWARE);
    EXPECT_EQ(clock.tick_count(), c.ends_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoneDeviceTest,
    ::testing::Values(GoneCase{"ReadCharUnplugged", false, false, read_char, 0},
                      GoneCase{"ReadUnplugged", false, false, read_two, 0},
                      GoneCase{"DerivedReadUnplugged", true, false, read_two, 0},
                      // A pause that finds the device gone has let its time pass.
                      GoneCase{"ReadCharGoneDuringThePause", false, true, read_char, 2000},
                      GoneCase{"DerivedReadGoneDuringThePause", true, true, read_two, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace comlink_test
