// A driver that does not keep the format asked for (a USB adapter without 7-bit characters):
// SetCommState fails with ERROR_INVALID_PARAMETER and the device gets its earlier record back;
// when even that write fails, the next SetCommState reads the line before comparing with it.
#include "tests/platform/comm/scripted_tty/scripted_com7_fixture.h"

#include <gmock/gmock.h>

#include <termios.h>

namespace scripted {
namespace {

using testing::ElementsAre;

using RefusedFormat = ScriptedPortTest;

DCB state_of(HANDLE handle) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    EXPECT_TRUE(GetCommState(handle, &dcb));
    return dcb;
}

TEST_F(RefusedFormat, TheEarlierRecordGoesBackAndTheDcbStays) {
    HANDLE handle = open_clean();
    const std::vector<unsigned char> before = m_tty.line_record();
    DCB dcb = state_of(handle);
    ASSERT_EQ(dcb.ByteSize, 8);
    m_tty.keep_only_character_size(CS8);
    dcb.ByteSize = 7;
    EXPECT_FALSE(SetCommState(handle, &dcb));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    EXPECT_THAT(m_tty.log(), ElementsAre("ioctl(TCSETS2)", "ioctl(TCGETS2)", "ioctl(TCSETS2)"));
    EXPECT_EQ(m_tty.line_record(), before) << "the refused record stayed on the device";
    EXPECT_EQ(state_of(handle).ByteSize, 8);

    // A driver that keeps it: set without reading the line first.
    m_tty.keep_only_character_size(0);
    m_tty.clear_log();
    EXPECT_TRUE(SetCommState(handle, &dcb)) << GetLastError();
    EXPECT_THAT(m_tty.log_of("ioctl(TC"), ElementsAre("ioctl(TCSETS2)", "ioctl(TCGETS2)"));
    EXPECT_EQ(state_of(handle).ByteSize, 7);
    CloseHandle(handle);
}

TEST_F(RefusedFormat, ALineThatCouldNotBePutBackIsReadBeforeTheNextChange) {
    HANDLE handle = open_clean();
    DCB dcb = state_of(handle);
    m_tty.keep_only_character_size(CS8);
    m_tty.fail("ioctl(TCSETS2)", EINVAL, 1, 1); // the write goes through, its undoing fails
    dcb.ByteSize = 7;
    EXPECT_FALSE(SetCommState(handle, &dcb));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});

    m_tty.clear_log();
    dcb.ByteSize = 8;
    EXPECT_TRUE(SetCommState(handle, &dcb)) << GetLastError();
    ASSERT_FALSE(m_tty.log().empty());
    EXPECT_EQ(m_tty.log().front(), "ioctl(TCGETS2)") << "compared with a record not read back";
    CloseHandle(handle);
}

} // namespace
} // namespace scripted
