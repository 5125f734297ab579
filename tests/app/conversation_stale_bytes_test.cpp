// Bytes that sit in the receive queue before a command, left by an earlier reply taken late or
// not at all: every command starts from an empty queue and counts what it dropped.
#include "tests/app/conversation_fixture.h"

namespace conversation_test {
namespace {

TEST_F(ConversationTest, CommandsAfterAnIdentifyReplyLeftWaitingStartFromAnEmptyQueue) {
    const struct {
        const char* name;
        std::function<void()> open_leaving_the_reply;
    } cases[] = {
        {"receive count fails once after the identify pause",
         [this] {
             m_clock.set_sleep_hook([this](std::uint32_t milliseconds) {
                 if (milliseconds == 150)
                     m_device->fail("ClearCommError", ERROR_GEN_FAILURE, 1);
             });
             open_port();
             m_clock.set_sleep_hook(nullptr);
         }},
        {"probe answers identify after 200 ms",
         [this] {
             m_clock.set_delay(200);
             open_port();
             m_clock.set_delay(0);
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        row.open_leaving_the_reply();
        EXPECT_EQ(text(IDC_STATUS), "no Korvex-Zelt");
        m_clock.pass(1000);
        ASSERT_EQ(m_device->received_pending(), 6u); // "TZELT\r"

        // Taken as replies, those bytes would show 99.0 and then "ELT\r...".
        const DWORD dropped = DialogConversation().GetBytesDropped();
        driver().click(IDC_READ_BINARY);
        EXPECT_EQ(text(IDC_BINARY), "77.0");
        EXPECT_EQ(DialogConversation().GetBytesDropped(), dropped + 6);
        driver().click(IDC_READ_ASCII);
        EXPECT_EQ(text(IDC_ASCII), "+25.0C\r");
    }
}

TEST_F(ConversationTest, StaleTextBeforeReadAsciiIsNotShown) {
    open_port();
    m_device->queue_receive("+25.0C\r");
    m_clock.set_responder([](unsigned char) { return std::string("-03.5C\r"); });
    driver().click(IDC_READ_ASCII);
    EXPECT_EQ(text(IDC_ASCII), "-03.5C\r");
}

TEST_F(ConversationTest, OpenPortAfterBytesTheOpenDidNotClearFindsTheProbe) {
    // An earlier reading's reply still waits, and the device refuses the purge of a new open.
    open_port();
    m_device->queue_receive(std::string("\x90\x01", 2));
    m_device->fail("PurgeComm", ERROR_GEN_FAILURE);
    const DWORD dropped = DialogConversation().GetBytesDropped();
    open_port();
    EXPECT_EQ(text(IDC_STATUS), "Korvex-Zelt Ready");
    EXPECT_EQ(DialogConversation().GetBytesDropped(), dropped + 2);
}

} // namespace
} // namespace conversation_test
