// The seam of the link's blocking waits on ports of one's own: a port written against ComPort
// alone sees Idle as before; one that offers InputWait is paused once for the time left.
#include "InputWait.h"
#include "PortLink.h"
#include "tests/comlink/scripted_port.h"

#include "platform/win32/clock.h"
#include "platform/win32/windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace comlink_test {
namespace {

using ::testing::ElementsAre;

// A scripted port that also offers the blocking wait, taken only when `accept` is set. Its
// wait passes the time on the test clock up to the next arrival or the end.
class WaitingPort : public ScriptedPort, public InputWait {
public:
    explicit WaitingPort(bool accept) : m_accept(accept) {}
    bool CanWaitInput() override { return m_accept; }
    int WaitInput(std::uint32_t dwMilliseconds) override {
        m_waits.push_back(dwMilliseconds);
        for (std::uint32_t i = 0; i < dwMilliseconds && rx_available() == 0; ++i)
            Sleep(1);
        return m_wait_result;
    }
    std::vector<std::uint32_t> m_waits;
    int m_wait_result = 0;

private:
    bool m_accept;
};

struct Scenario {
    const char* name;
    std::function<int(PortLink&)> run;
};

const Scenario kScenarios[] = {{"ReadChar", [](PortLink& link) { return link.ReadChar(100); }},
                               {"ReadPieces",
                                [](PortLink& link) {
                                    char buffer[8];
                                    return link.Read(buffer, 5, 100);
                                }},
                               {"WriteCharDelay", [](PortLink& link) {
                                    link.m_nCharDelay = 7;
                                    return link.WriteChar('x');
                                }}};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

// What a scenario does to a port: its result, the port's calls and the time it took.
struct Outcome {
    int result;
    std::vector<std::string> calls;
    std::uint32_t elapsed;
};

template <class Port> Outcome run(const Scenario& s, Port& port) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    clock.set_yield_step(1);
    port.set_last_error(CL_ERR_FAILED); // a bare link: no set-up calls
    PortLink link(&port);
    port.queue_rx_at(40, "ab");
    port.queue_rx_at(60, "cd");
    int result = s.run(link);
    return {result, port.calls(), clock.tick_count()};
}

class InputWaitSeam : public ::testing::TestWithParam<Scenario> {};

TEST_P(InputWaitSeam, APortThatDeclinesSeesExactlyTheIdleCallsOfAComPort) {
    ScriptedPort plain;
    WaitingPort declining(false);
    Outcome expected = run(GetParam(), plain);
    Outcome seen = run(GetParam(), declining);
    EXPECT_EQ(seen.result, expected.result);
    EXPECT_EQ(seen.calls, expected.calls);
    EXPECT_EQ(seen.elapsed, expected.elapsed);
    EXPECT_TRUE(declining.m_waits.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, InputWaitSeam, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputWaitSeamTest, APortThatAcceptsIsPausedOnceForTheTimeLeft) {
    WaitingPort port(true);
    Outcome read = run(kScenarios[1], port);
    EXPECT_EQ(read.result, 4);
    EXPECT_EQ(read.elapsed, 100u);
    EXPECT_THAT(read.calls, ElementsAre("Read(5)", "Read(5)", "Read(3)", "Read(1)"));
    EXPECT_THAT(port.m_waits, ElementsAre(100u, 60u, 40u));
}

TEST(InputWaitSeamTest, ANegativeWaitEndsTheWaitWithItsValue) {
    WaitingPort port(true);
    port.m_wait_result = -31;
    Outcome read_char = run(kScenarios[0], port);
    EXPECT_EQ(read_char.result, -31);
    EXPECT_EQ(read_char.elapsed, 40u);
    EXPECT_THAT(read_char.calls, ElementsAre("GetChar"));
}

} // namespace
} // namespace comlink_test
