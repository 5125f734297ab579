// What the driver asks of a device depends on its number: a pty (majors 136 to 143, and the
// legacy 3) has no modem lines, error counters, low-latency mode or output count, so none is
// asked for; every other terminal device is asked once at open, and for its queues each time.
#include "tests/platform/comm/scripted_tty/scripted_com7_fixture.h"

#include <gmock/gmock.h>

namespace scripted {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct KindCase {
    const char* name;
    unsigned device_major;
    bool is_pty;
};

using DeviceKind = ScriptedPortTest;

TEST_F(DeviceKind, PtysAreNotAskedForWhatTheyLack) {
    const KindCase cases[] = {
        {"serial port (4)", 4, false},
        {"USB adapter (188)", 188, false},
        {"USB modem (166)", 166, false},
        {"before the pty majors (135)", 135, false},
        {"first pty major (136)", 136, true},
        {"last pty major (143)", 143, true},
        {"after the pty majors (144)", 144, false},
        {"legacy pty (3)", 3, true},
    };
    for (const KindCase& row : cases) {
        SCOPED_TRACE(row.name);
        m_tty.set_device_number(row.device_major, 1);
        m_tty.clear_log();
        HANDLE handle = open_port();
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        std::vector<std::string> asked_at_open;
        for (const char* call : {"ioctl(TIOCGSERIAL)", "ioctl(TIOCMGET)", "ioctl(TIOCGICOUNT)"}) {
            if (!m_tty.log_of(call).empty())
                asked_at_open.push_back(call);
        }
        if (row.is_pty)
            EXPECT_THAT(asked_at_open, IsEmpty());
        else
            EXPECT_THAT(asked_at_open,
                        ElementsAre("ioctl(TIOCGSERIAL)", "ioctl(TIOCMGET)", "ioctl(TIOCGICOUNT)"));
        m_tty.clear_log();
        DWORD errors = 0;
        COMSTAT stat{};
        EXPECT_TRUE(ClearCommError(handle, &errors, &stat));
        if (row.is_pty)
            EXPECT_THAT(m_tty.log(), ElementsAre("ioctl(FIONREAD)"));
        else
            EXPECT_THAT(m_tty.log(),
                        ElementsAre("ioctl(FIONREAD)", "ioctl(TIOCOUTQ)", "ioctl(TIOCGICOUNT)"));
        CloseHandle(handle);
    }
}

} // namespace
} // namespace scripted
