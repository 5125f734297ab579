// The wait for a reading's reply: it waits on the device for input, with the 2 s bound, instead
// of polling the receive count every millisecond.
#include "tests/app/conversation_fixture.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace conversation_test {
namespace {

class ReplyWaitTest : public ConversationTest {
protected:
    int count_calls(const std::string& text) const {
        std::vector<std::string> calls = m_device->call_texts();
        return static_cast<int>(std::count(calls.begin(), calls.end(), text));
    }
    std::vector<std::string> waits() const {
        std::vector<std::string> calls = m_device->call_texts();
        std::erase_if(calls,
                      [](const std::string& call) { return call.rfind("WaitCommInput(", 0) != 0; });
        return calls;
    }
};

TEST_F(ReplyWaitTest, WaitsOnTheDeviceOnceUntilTheReplyComes) {
    const struct {
        int button;
        int field;
        const char* shown;
        std::uint32_t took; // the reply's 40 ms, and the ASCII settle after it
        // Receive counts: before the command (stale bytes), before the wait, after it, and
        // after the ASCII settle.
        int counts;
    } cases[] = {
        {IDC_READ_BINARY, IDC_BINARY, "77.0", 40, 3},
        {IDC_READ_ASCII, IDC_ASCII, "+25.0C\r", 40 + 30, 4},
    };
    open_port();
    m_clock.set_delay(40);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.shown);
        m_device->clear_calls();
        const std::uint32_t start = m_clock.now();
        driver().click(row.button);
        EXPECT_EQ(text(row.field), row.shown);
        EXPECT_EQ(m_clock.now() - start, row.took);
        EXPECT_EQ(count_calls("WaitCommInput(2000)"), 1);
        EXPECT_EQ(count_calls("ClearCommError()"), row.counts);
    }
}

TEST_F(ReplyWaitTest, AfterTheFirstByteItWaitsTheRestsLineTimeThenMillisecondSteps) {
    // The first byte comes 2 ms after the command, the rest some milliseconds later: at once
    // at 9600 baud (about 1 ms a byte), or later from a slower device.
    const struct {
        int button;
        int field;
        const char* shown;
        std::uint32_t rest_after; // ms after the first byte
        std::vector<std::string> waits;
    } cases[] = {
        {IDC_READ_BINARY, IDC_BINARY, "77.0", 1, {"WaitCommInput(2000)", "WaitCommInput(1)"}},
        {IDC_READ_ASCII, IDC_ASCII, "+25.0C\r", 4, {"WaitCommInput(2000)", "WaitCommInput(4)"}},
        {IDC_READ_ASCII,
         IDC_ASCII,
         "+25.0C\r",
         6,
         {"WaitCommInput(2000)", "WaitCommInput(4)", "WaitCommInput(1)", "WaitCommInput(1)"}},
    };
    open_port();
    m_clock.set_delay(2);
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.shown << ", the rest after " << row.rest_after);
        std::string rest;
        m_clock.set_responder([&](unsigned char command) {
            rest = healthy_probe(command).substr(1);
            return healthy_probe(command).substr(0, 1);
        });
        m_device->clear_calls();
        const std::uint32_t start = m_clock.now();
        m_clock.set_sleep_hook([&](std::uint32_t) {
            if (m_clock.now() - start == 2 + row.rest_after)
                m_device->queue_receive(rest);
        });
        driver().click(row.button);
        m_clock.set_sleep_hook(nullptr);
        EXPECT_EQ(text(row.field), row.shown);
        EXPECT_EQ(waits(), row.waits);
    }
}

TEST_F(ReplyWaitTest, ADeviceUnpluggedDuringTheWaitEndsItAtOnce) {
    open_port();
    m_clock.set_delay(5000);
    const std::uint32_t start = m_clock.now();
    m_clock.set_sleep_hook([&](std::uint32_t) {
        if (m_clock.now() - start == 20)
            m_device->unplug();
    });
    driver().click(IDC_READ_BINARY);
    EXPECT_EQ(text(IDC_BINARY), "Device gone");
    EXPECT_EQ(m_clock.now() - start, 20u);
}

TEST_F(ReplyWaitTest, AStopFlagEndsTheWaitAtItsNextCheckWithoutTheLateReplyGrace) {
    open_port();
    m_clock.set_delay(5000);
    std::atomic<bool> stop{false};
    const std::uint32_t start = m_clock.now();
    m_clock.set_sleep_hook([&](std::uint32_t) {
        if (m_clock.now() - start == 30)
            stop = true;
    });
    CProbeConversation& conversation = DialogConversation();
    conversation.SetStopFlag(&stop);
    ProbeBinaryReading reading{};
    const ProbeReadResult binary = conversation.ReadBinary(&reading);
    const std::uint32_t binary_took = m_clock.now() - start;
    char text[PROBE_REPLY_BUFFER];
    const ProbeReadResult ascii = conversation.ReadAscii(text);
    conversation.SetStopFlag(nullptr);

    EXPECT_EQ(binary, PROBE_READ_STOPPED);
    EXPECT_EQ(binary_took, std::uint32_t{PROBE_STOP_CHECK_MS});
    // Already set: the next reading stops before it waits at all.
    EXPECT_EQ(ascii, PROBE_READ_STOPPED);
    EXPECT_EQ(m_clock.now() - start, binary_took);
}

} // namespace
} // namespace conversation_test
