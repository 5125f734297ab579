// The seam itself: every call of platform/comm/sys_call.h reaches the script (a wrap whose
// mangled name no longer matches would let the real call through), and what opening and closing
// a serial device ask of it, in order.
#include "platform/comm/sys_call.h"
#include "tests/platform/comm/scripted_tty/scripted_com7_fixture.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace scripted {
namespace {

using testing::ElementsAre;
namespace sys = platform::sys;

// Needs no fixture: the tty's path is not on disk, so every call below is answered only if its
// wrap routes it to the script.
TEST(ScriptedSeam, EveryWrappedCallReachesTheScript) {
    ScriptedTty tty("/dev/ttyS-seam");
    struct stat info {};
    char byte = 'x';
    int count = 0;
    // One queued answer of one byte, used up by the one-byte read below.
    tty.queue_read({"r"});
    tty.queue_poll(POLLIN);
    EXPECT_EQ(sys::stat_path("/dev/ttyS-seam", info).error, 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // The scripted open answers with the descriptor the tty reserved.
    EXPECT_EQ(sys::open_device("/dev/ttyS-seam", O_RDWR).value, tty.fd());
    EXPECT_EQ(sys::stat_descriptor(tty.fd(), info).error, 0);
    EXPECT_EQ(sys::read_some(tty.fd(), &byte, 1).value, 1);
    EXPECT_EQ(byte, 'r');
    EXPECT_EQ(sys::write_some(tty.fd(), "w", 1).value, 1);
    EXPECT_EQ(sys::lock_exclusive(tty.fd()).error, 0);
    EXPECT_EQ(sys::flush(tty.fd(), TCIFLUSH).error, 0);
    EXPECT_EQ(sys::flow(tty.fd(), TCOON).error, 0);
    // The queued revents come back as the call's value.
    EXPECT_EQ(sys::poll_now(tty.fd(), POLLIN).value, POLLIN);
    tty.set_received_count(3);
    EXPECT_EQ(sys::io_control(tty.fd(), FIONREAD, &count, "ioctl(FIONREAD)").error, 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(sys::close_descriptor(tty.fd()).error, 0);
    // Each call gives one entry in call order, with the selector in the tcflush and tcflow
    // entries.
    EXPECT_THAT(tty.log(),
                ElementsAre("stat", "open", "fstat", "read", "write", "flock", "tcflush(TCIFLUSH)",
                            "tcflow(TCOON)", "poll", "ioctl(FIONREAD)", "close"));
    EXPECT_EQ(tty.written(), "w");
    // The close only marks the device closed; its descriptor stays reserved.
    EXPECT_FALSE(tty.is_open());
}

TEST(ScriptedSeam, PlannedFailuresComeOnceOrFromThenOn) {
    ScriptedTty tty("/dev/ttyS-seam");
    char byte = 0;
    // A plan of one failure here, and below a plan with the default count of -1, which fails every
    // time.
    tty.fail("read", EIO, 1);
    tty.fail("ioctl(TIOCMGET)", ENOTTY);
    int lines = 0;
    sys::Result first = sys::read_some(tty.fd(), &byte, 1);
    EXPECT_EQ(first.error, EIO);
    EXPECT_STREQ(first.call, "read");
    // The plan is used up, so the read reaches the empty read queue and gets EAGAIN.
    EXPECT_EQ(sys::read_some(tty.fd(), &byte, 1).error, EAGAIN);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(sys::io_control(tty.fd(), TIOCMGET, &lines, "ioctl(TIOCMGET)").error, ENOTTY);
}

TEST(ScriptedSeam, OtherDescriptorsAndPathsReachTheKernel) {
    ScriptedTty tty("/dev/ttyS-seam");
    struct stat info {};
    // A path the tty does not name goes to the real stat, which cannot find it.
    EXPECT_EQ(sys::stat_path("/dev/ttyS-not-there", info).error, ENOENT);
    sys::Result opened = sys::open_device("/dev/null", O_RDWR);
    ASSERT_TRUE(opened.ok());
    // The reserved descriptor keeps the real open from getting the tty's number.
    EXPECT_NE(opened.value, tty.fd());
    EXPECT_EQ(sys::close_descriptor(static_cast<int>(opened.value)).error, 0);
    // None of these calls reached the script.
    EXPECT_TRUE(tty.log().empty());
}

using OpenAndClose = ScriptedPortTest;

// Exclusive before anything is written; raw mode read back; a serial device is asked once for
// low-latency mode, modem lines and error counters; closing ends exclusive mode, then closes.
TEST_F(OpenAndClose, ASerialDeviceIsLockedMadeExclusiveThenSetAndAskedOnce) {
    HANDLE handle = open_port();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_THAT(m_tty.log(),
                ElementsAre("stat", "open", "fstat", "ioctl(TCGETS2)", "flock", "ioctl(TIOCEXCL)",
                            "ioctl(TCSETS2)", "ioctl(TCGETS2)", "ioctl(TIOCGSERIAL)",
                            "ioctl(TIOCSSERIAL)", "ioctl(TIOCMGET)", "ioctl(TIOCGICOUNT)"));
    // Set by the TIOCSSERIAL in the log above, which stores the flags the driver wrote.
    EXPECT_NE(m_tty.serial_flags() & ASYNC_LOW_LATENCY, 0);
    EXPECT_TRUE(m_tty.is_exclusive());
    m_tty.clear_log();
    EXPECT_TRUE(CloseHandle(handle));
    // Exclusive mode is ended while the descriptor is still open.
    EXPECT_THAT(m_tty.log(), ElementsAre("ioctl(TIOCNXCL)", "close"));
    EXPECT_FALSE(m_tty.is_open());
    EXPECT_FALSE(m_tty.is_exclusive());
}

TEST_F(OpenAndClose, LowLatencyAlreadyOnIsNotSetAgainAndOtherFlagsStay) {
    // An unrelated flag that must come through the driver's change of the flags.
    constexpr int k_other_flag = ASYNC_SKIP_TEST;
    m_tty.set_serial_flags(ASYNC_LOW_LATENCY | k_other_flag);
    HANDLE handle = open_port();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // Low latency is already on, so the driver must not write the flags back.
    EXPECT_THAT(m_tty.log_of("ioctl(TIOCSSERIAL)"), ElementsAre());
    CloseHandle(handle);

    m_tty.set_serial_flags(k_other_flag);
    handle = open_port();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The driver reads the flags and adds low latency, so the other flag survives.
    EXPECT_EQ(m_tty.serial_flags(), ASYNC_LOW_LATENCY | k_other_flag);
    CloseHandle(handle);
}

} // namespace
} // namespace scripted
