// Refusals at each step of opening, as errno, become the Windows error CreateFileA fails with
// and the reason of the open's one line; whatever was opened is closed again.
#include "platform/port_info/open_report.h"
#include "tests/platform/comm/scripted_tty/scripted_com7_fixture.h"

#include <gmock/gmock.h>

#include <unistd.h>

namespace scripted {
namespace {

// One planned refusal: `call` is the scripted call name that fails once, `error` the errno it
// fails with, `windows_error` what GetLastError must then give, and `reason` the text expected
// after "): " in the open's line.
struct RefusalCase {
    const char* name;
    const char* call;
    int error;
    DWORD windows_error;
    std::string reason;
};

using OpenErrors = ScriptedPortTest;

TEST_F(OpenErrors, EachRefusalHasItsWindowsErrorAndReason) {
    const RefusalCase cases[] = {
        {"open: EBUSY (exclusive mode)", "open", EBUSY, ERROR_ACCESS_DENIED,
         "in use by another program"},
        {"open: ENOENT", "open", ENOENT, ERROR_FILE_NOT_FOUND,
         "No such file or directory: the entry points to /dev/ttyS-scripted, which does not exist "
         "(unplugged, or the program that made the entry has gone)"},
        {"open: ENXIO", "open", ENXIO, ERROR_FILE_NOT_FOUND,
         "No such device or address: no device answers there (unplugged, or no serial hardware "
         "at this address)"},
        {"open: ENODEV", "open", ENODEV, ERROR_FILE_NOT_FOUND,
         "No such device: no device answers there (unplugged, or no serial hardware at this "
         "address)"},
        {"stat: ENOENT", "stat", ENOENT, ERROR_FILE_NOT_FOUND,
         "No such file or directory: the entry points to /dev/ttyS-scripted, which does not exist "
         "(unplugged, or the program that made the entry has gone)"},
        {"TCGETS2: ENOTTY", "ioctl(TCGETS2)", ENOTTY, ERROR_FILE_NOT_FOUND,
         "not a terminal device"},
        {"flock: EWOULDBLOCK", "flock", EWOULDBLOCK, ERROR_ACCESS_DENIED,
         "in use by another program"},
        {"TIOCEXCL: EBUSY", "ioctl(TIOCEXCL)", EBUSY, ERROR_ACCESS_DENIED,
         "in use by another program"},
        {"TCSETS2: EIO", "ioctl(TCSETS2)", EIO, ERROR_DEVICE_NOT_CONNECTED,
         "cannot set the line settings: Input/output error"},
    };
    // Every row fails the first call of its name during a fresh open, so one fixture serves all
    // rows; the stat row, for example, fails before anything is opened.
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.name);
        // fail() replaces any earlier plan of the same name, and a plan with times 1 goes to 0
        // after firing, so an earlier row's plan never fires in a later row.
        m_tty.fail(row.call, row.error, 1);
        HANDLE handle = open_port();
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), row.windows_error);
        // The line names the port, the folder entry and the device the entry links to, then the
        // reason, with no line break.
        EXPECT_EQ(platform::comm::last_open_failure(),
                  "COM7 (" + m_folder.entry(k_com) + " -> /dev/ttyS-scripted): " + row.reason);
        // In the TCGETS2, flock, TIOCEXCL and TCSETS2 rows the scripted open has already
        // succeeded, so this holds only if the refused open closes the descriptor again.
        EXPECT_FALSE(m_tty.is_open()) << "the descriptor is left open";
        // In the TCSETS2 row TIOCEXCL has already gone through, so this holds only if the refused
        // open ends exclusive mode before it closes; a refused TIOCEXCL never sets it, because a
        // planned failure skips the answer.
        EXPECT_FALSE(m_tty.is_exclusive());
    }
}

// The owner and mode allow this user (the device is its own), so something else refused.
TEST_F(OpenErrors, PermissionRefusalsGetThePermissionReason) {
    // EACCES and EPERM are both expected to give the same Windows error and the same kind of
    // reason.
    for (int error : {EACCES, EPERM}) {
        SCOPED_TRACE(error);
        m_tty.fail("open", error, 1);
        EXPECT_EQ(open_port(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
        std::string line = platform::comm::last_open_failure();
        EXPECT_THAT(line, testing::HasSubstr("): Permission denied, though the owner and mode ("));
        // The owner and mode come from the scripted stat, which reports a character device with
        // mode 0660 owned by the effective user and group.
        EXPECT_THAT(line, testing::HasSubstr(" crw-rw---- (0660)) allow you"));
    }
}

} // namespace
} // namespace scripted
