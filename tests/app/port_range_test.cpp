// The ends of the port range over real ptys: COM1 and COM16, each with a pty mapped there and a
// probe answering on its far end, reach Ready; 0 and 17 make no port even with a pty mapped at
// COM17, which is never opened. Both the conversation and the dialog are driven.
#include "app/ProbeApp.h"
#include "probe/ProbeConversation.h"
#include "app/ProbeDlg.h"
#include "app/ZeltGUI_rc.h"
#include "tests/support/mapped_pty.h"
#include "platform/win32/clock.h"
#include "platform/port_info/open_report.h"
#include "tests/support/headless/session.h"

#include <gtest/gtest.h>

#include <memory>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int k_reply_deadline_ms = 5000;

// Moves only as the program sleeps. Before each sleep the probe on the pty's far end answers
// the identify command the program wrote, and the reply is waited for until the port's end of
// the pty can read it (the kernel hands bytes across on its own time).
class PtyProbeClock final : public platform::Clock {
public:
    explicit PtyProbeClock(const test_support::MappedPty& pty) : m_pty(pty) {}
    std::uint32_t tick_count() override { return m_now; }
    void sleep(std::uint32_t milliseconds) override {
        answer_commands();
        m_now += milliseconds == 0 ? 1 : milliseconds;
    }

private:
    void answer_commands() {
        char commands[64];
        ssize_t got = ::read(m_pty.master(), commands, sizeof commands);
        bool replied = false;
        for (ssize_t i = 0; i < got; ++i) {
            if (commands[i] != 0x27)
                continue;
            const char reply[] = "TZELT\r";
            ASSERT_EQ(::write(m_pty.master(), reply, sizeof reply - 1),
                      static_cast<ssize_t>(sizeof reply - 1));
            replied = true;
        }
        if (!replied)
            return;
        pollfd arrived{m_pty.slave(), POLLIN, 0};
        ASSERT_EQ(::poll(&arrived, 1, k_reply_deadline_ms), 1) << "the reply never arrived";
    }

    const test_support::MappedPty& m_pty;
    std::uint32_t m_now = 1000;
};

bool held_exclusively(const test_support::MappedPty& pty) {
    int exclusive = 0;
    EXPECT_EQ(::ioctl(pty.slave(), TIOCGEXCL, &exclusive), 0);
    return exclusive != 0;
}

class PortRangeEdge : public ::testing::TestWithParam<int> {
protected:
    PortRangeEdge() {
        platform::comm::set_open_report_hook([](const char*) {});
    }
    ~PortRangeEdge() override {
        DeleteSerialObjects();
        platform::comm::set_open_report_hook(nullptr);
    }

    CWinApp* m_app = &theApp; // the dialog loads its icon through the application
    test_support::MappedPty m_pty{GetParam()};
    PtyProbeClock m_clock{m_pty};
    platform::ScopedClock m_scoped_clock{m_clock};
};

using PortsInRange = PortRangeEdge;

TEST_P(PortsInRange, ConversationOpensThePortAndFindsTheProbe) {
    ComPort* port = nullptr;
    PortLink* link = nullptr;
    LineSettings* settings = nullptr;
    CProbeConversation conversation(port, link, settings);
    EXPECT_EQ(conversation.Open(GetParam()), PROBE_OPEN_READY);
    EXPECT_TRUE(held_exclusively(m_pty));
    conversation.DeleteObjects();
    EXPECT_FALSE(held_exclusively(m_pty));
}

TEST_P(PortsInRange, DialogReachesReady) {
    ui::headless::Session session{&ZeltGUIResources()};
    CProbeDlg dialog;
    ASSERT_TRUE(dialog.Create(CProbeDlg::IDD));
    ui::headless::DialogDriver driver(*dialog.GetModel());
    driver.type_into(IDC_PORT, std::to_string(GetParam()));
    driver.click(IDC_OPEN_PORT);
    EXPECT_EQ(dialog.GetModel()->text(IDC_STATUS), "Korvex-Zelt Ready");
    EXPECT_TRUE(held_exclusively(m_pty));
}

INSTANTIATE_TEST_SUITE_P(FirstAndLast, PortsInRange,
                         ::testing::Values(PROBE_FIRST_PORT, PROBE_LAST_PORT),
                         [](const auto& info) { return "COM" + std::to_string(info.param); });

// A pty is mapped at COM17, so that a number check letting 17 through would open it.
class PortsOutOfRange : public ::testing::TestWithParam<int> {
protected:
    PortsOutOfRange() {
        platform::comm::set_open_report_hook([](const char*) {});
    }
    ~PortsOutOfRange() override {
        DeleteSerialObjects();
        platform::comm::set_open_report_hook(nullptr);
    }

    CWinApp* m_app = &theApp;
    test_support::MappedPty m_pty{PROBE_LAST_PORT + 1};
    PtyProbeClock m_clock{m_pty};
    platform::ScopedClock m_scoped_clock{m_clock};
};

TEST_P(PortsOutOfRange, ConversationMakesNoPort) {
    ComPort* port = nullptr;
    PortLink* link = nullptr;
    LineSettings* settings = nullptr;
    CProbeConversation conversation(port, link, settings);
    EXPECT_EQ(conversation.Open(GetParam()), PROBE_OPEN_NO_PORT);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(link, nullptr);
    EXPECT_FALSE(held_exclusively(m_pty));
    EXPECT_EQ(m_pty.read_master(1, std::chrono::milliseconds(0)), "");
}

TEST_P(PortsOutOfRange, DialogShowsNoPort) {
    ui::headless::Session session{&ZeltGUIResources()};
    CProbeDlg dialog;
    ASSERT_TRUE(dialog.Create(CProbeDlg::IDD));
    ui::headless::DialogDriver driver(*dialog.GetModel());
    driver.type_into(IDC_PORT, std::to_string(GetParam()));
    driver.click(IDC_OPEN_PORT);
    EXPECT_EQ(dialog.GetModel()->text(IDC_STATUS), "COM" + std::to_string(GetParam()) + ":No Port");
    EXPECT_FALSE(held_exclusively(m_pty));
}

INSTANTIATE_TEST_SUITE_P(BelowAndAbove, PortsOutOfRange,
                         ::testing::Values(PROBE_FIRST_PORT - 1, PROBE_LAST_PORT + 1),
                         [](const auto& info) { return "COM" + std::to_string(info.param); });

} // namespace
