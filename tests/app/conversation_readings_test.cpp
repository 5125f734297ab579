// Read Binary and Read ASCII over a virtual COM5: blanking, waiting, the reply bounds and the
// guards for a missing port.
#include "tests/app/conversation_fixture.h"

namespace conversation_test {
namespace {

// With no port, each reading shows No port open in its own field and blanks the other, and no
// command byte reaches the device.
TEST_F(ConversationTest, ReadingsBeforeAnyOpenPortSayNoPortOpen) {
    driver().click(IDC_READ_BINARY);
    EXPECT_EQ(text(IDC_BINARY), "No port open");
    EXPECT_EQ(text(IDC_ASCII), " ");
    driver().click(IDC_READ_ASCII);
    EXPECT_EQ(text(IDC_ASCII), "No port open");
    EXPECT_EQ(text(IDC_BINARY), " ");
    EXPECT_EQ(m_device->sent(), "");
}

TEST_F(ConversationTest, ReadingsAfterNoPortSayNoPortOpen) {
    // A failed CreateFileA leaves the port and link objects in place, yet neither reading treats
    // that as an open port.
    m_device->fail("CreateFileA", ERROR_ACCESS_DENIED);
    open_port();
    ASSERT_EQ(text(IDC_STATUS), "COM5:No Port");
    driver().click(IDC_READ_BINARY);
    EXPECT_EQ(text(IDC_BINARY), "No port open");
    driver().click(IDC_READ_ASCII);
    EXPECT_EQ(text(IDC_ASCII), "No port open");
}

TEST_F(ConversationTest, ReadBinaryBlanksBothFieldsThenShowsFahrenheit) {
    open_port();
    driver().click(IDC_READ_ASCII);
    // The records are cleared after the ASCII reading, so the first paint seen belongs to Read
    // Binary.
    front_end().clear_records();
    driver().click(IDC_READ_BINARY);
    // The healthy binary reply stands for 25.0 degrees, shown as 77.0 Fahrenheit: 25 × 9 / 5 + 32.
    EXPECT_EQ(text(IDC_BINARY), "77.0");
    EXPECT_EQ(text(IDC_ASCII), " ");
    ASSERT_FALSE(painted(IDC_BINARY).empty());
    // Both fields are painted blank before the reading comes in.
    EXPECT_EQ(painted(IDC_BINARY).front(), " ");
    EXPECT_EQ(painted(IDC_ASCII).front(), " ");
}

TEST_F(ConversationTest, ReadAsciiShowsTheTextAsItCame) {
    open_port();
    driver().click(IDC_READ_BINARY);
    driver().click(IDC_READ_ASCII);
    // The ASCII text is shown byte for byte, carriage return included, and the binary field from
    // the earlier reading is blanked.
    EXPECT_EQ(text(IDC_ASCII), "+25.0C\r");
    EXPECT_EQ(text(IDC_BINARY), " ");
}

// With no delay the reply is queued as soon as the program reads the tick count, so finding it
// needs no sleep.
TEST_F(ConversationTest, ReplyThatComesAtOnceCostsNoPause) {
    open_port();
    const std::uint32_t sleeps = m_clock.sleeps();
    driver().click(IDC_READ_BINARY);
    EXPECT_EQ(text(IDC_BINARY), "77.0");
    EXPECT_EQ(m_clock.sleeps(), sleeps);
}

TEST_F(ConversationTest, ReadingWaitsTwoSecondsAtMostThenSaysNoReply) {
    open_port();
    const struct {
        int button;
        int field;
        std::uint32_t delay;
        const char* shown;
    } cases[] = {
        {IDC_READ_BINARY, IDC_BINARY, 2000, "77.0"},
        {IDC_READ_BINARY, IDC_BINARY, 2001, "No reply"},
        {IDC_READ_ASCII, IDC_ASCII, 2000, "+25.0C\r"},
        {IDC_READ_ASCII, IDC_ASCII, 2001, "No reply"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.shown << " after " << row.delay << " ms");
        m_clock.set_delay(row.delay);
        // The wait is checked to stop shortly after two seconds, whether or not the reply came.
        const std::uint32_t start = m_clock.now();
        driver().click(row.button);
        EXPECT_EQ(text(row.field), row.shown);
        EXPECT_LE(m_clock.now() - start, 2000u + 30u + 100u);
        m_clock.set_delay(0);
    }
}

TEST_F(ConversationTest, AReadingGivenUpOnLeavesNothingForTheNextOne) {
    open_port();
    const struct {
        const char* name;
        std::string first_reply;
        std::uint32_t delay;
    } cases[] = {
        {"one byte, then silence", std::string("\x08", 1), 0},
        {"the whole reply just after the limit", std::string("\x08\x00", 2), 2050},
    };
    // The first row gives one byte where the healthy binary reply has two; the second gives both
    // bytes 50 ms past the two-second limit. In each case the next, healthy reading must still
    // show 77.0, so no leftover byte may be taken as its start.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        m_clock.set_delay(row.delay);
        m_clock.set_responder([&](unsigned char) { return row.first_reply; });
        driver().click(IDC_READ_BINARY);
        EXPECT_EQ(text(IDC_BINARY), "No reply");

        m_clock.set_delay(0);
        m_clock.set_responder(healthy_probe);
        driver().click(IDC_READ_BINARY);
        EXPECT_EQ(text(IDC_BINARY), "77.0");
    }
}

TEST_F(ConversationTest, ReplyCountedButNotReadIsAFailureForBothReadings) {
    const struct {
        const char* name;
        int button;
        int field;
        bool unplug;
    } cases[] = {
        {"binary, read refused", IDC_READ_BINARY, IDC_BINARY, false},
        {"ASCII, read refused", IDC_READ_ASCII, IDC_ASCII, false},
        {"binary, device gone before the read", IDC_READ_BINARY, IDC_BINARY, true},
        {"ASCII, device gone before the read", IDC_READ_ASCII, IDC_ASCII, true},
    };
    std::string shown_when_gone;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        open_port();
        // The unplug rows fail ReadFile with a device-not-connected error and the others with a
        // read fault; the failure is cleared after the click so the next open works.
        m_device->fail("ReadFile", row.unplug ? ERROR_DEVICE_NOT_CONNECTED : ERROR_READ_FAULT);
        driver().click(row.button);
        m_device->clear_failures();
        const std::string shown = text(row.field);
        if (!row.unplug) {
            EXPECT_EQ(shown, "No reply");
            continue;
        }
        // Whether the port has noticed that its device is gone, both readings say the same.
        EXPECT_TRUE(shown == "No reply" || shown == "Device gone") << shown;
        // The first device-gone row fixes the text that the other one must match.
        if (shown_when_gone.empty())
            shown_when_gone = shown;
        EXPECT_EQ(shown, shown_when_gone);
    }
}

TEST_F(ConversationTest, LongBinaryReplyHasItsRestDroppedBeforeTheNextCommand) {
    open_port();
    const DWORD dropped = DialogConversation().GetBytesDropped();
    m_clock.set_responder([](unsigned char) { return std::string("\x90\x01\x08", 3); });
    driver().click(IDC_READ_BINARY);
    EXPECT_EQ(text(IDC_BINARY), "77.0");
    // The binary reading takes two bytes and leaves the third waiting.
    EXPECT_EQ(m_device->received_pending(), 1u);

    // With the 0x08 left at the front, this reply would read 0x08 0x00 and show 32.9.
    m_clock.set_responder([](unsigned char) { return std::string("\x00\x00", 2); });
    driver().click(IDC_READ_BINARY);
    // Showing 32.0 means the stale byte was dropped before this reply was read, and the drop
    // counter records it.
    EXPECT_EQ(text(IDC_BINARY), "32.0");
    EXPECT_EQ(DialogConversation().GetBytesDropped(), dropped + 1);
}

TEST_F(ConversationTest, LongAsciiReplyShowsThirtyOneBytesAndTakesTheRest) {
    open_port();
    std::string reply;
    // Seventy letters cycling A to Z, longer than the field shows.
    for (int i = 0; i < 70; ++i)
        reply.push_back(static_cast<char>('A' + i % 26));
    m_clock.set_responder([&](unsigned char) { return reply; });
    driver().click(IDC_READ_ASCII);
    // Only the first 31 bytes are shown, yet the whole reply is read, so nothing waits for the
    // next command.
    EXPECT_EQ(text(IDC_ASCII), reply.substr(0, 31));
    EXPECT_EQ(m_device->received_pending(), 0u);
}

} // namespace
} // namespace conversation_test
