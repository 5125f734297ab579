// A device going away, as each driver shows it: a read of 0 bytes with POLLHUP or POLLERR (or
// both, as a pty does), or a read that fails with EIO, ENXIO or ENODEV. The driver releases the
// device at once and fails every later call; a read that merely finds nothing is no hang-up.
#include "tests/platform/comm/scripted_tty/scripted_com7_fixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <poll.h>

namespace scripted {
namespace {

using testing::ElementsAre;

struct HangUpCase {
    const char* name;
    ReadAnswer read;
    short revents; // what the poll after a read of 0 bytes sees
    bool gone;
};

using HangUp = ScriptedPortTest;

TEST_F(HangUp, EachSignOfAHangUpReleasesTheDeviceAndNothingElseDoes) {
    const HangUpCase cases[] = {
        {"POLLHUP alone", {}, POLLHUP, true},
        {"POLLERR alone", {}, POLLERR, true},
        {"a pty's hang-up: POLLIN|POLLERR|POLLHUP", {}, POLLIN | POLLERR | POLLHUP, true},
        {"POLLIN|POLLHUP", {}, POLLIN | POLLHUP, true},
        {"read fails with EIO", {"", EIO}, 0, true},
        {"read fails with ENXIO", {"", ENXIO}, 0, true},
        {"read fails with ENODEV", {"", ENODEV}, 0, true},
        {"read of 0 bytes, poll quiet", {}, 0, false},
        {"read of 0 bytes, input just arrived", {}, POLLIN, false},
        {"nothing to read (EAGAIN)", {"", EAGAIN}, 0, false},
    };
    for (const HangUpCase& row : cases) {
        SCOPED_TRACE(row.name);
        HANDLE handle = open_clean();
        m_tty.queue_read(row.read);
        if (row.read.error == 0)
            m_tty.queue_poll(row.revents);
        char buffer[8];
        DWORD done = 99;
        BOOL read = ReadFile(handle, buffer, sizeof buffer, &done, nullptr);
        EXPECT_EQ(done, 0u);
        if (row.gone) {
            EXPECT_FALSE(read);
            EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
            // Released at once, not at CloseHandle: a replugged adapter gets its name back.
            EXPECT_FALSE(m_tty.is_open());
            EXPECT_FALSE(m_tty.is_exclusive());
            m_tty.clear_log();
            DWORD status = 0;
            EXPECT_FALSE(GetCommModemStatus(handle, &status));
            EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
            EXPECT_FALSE(WriteFile(handle, "x", 1, &done, nullptr));
            EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
            EXPECT_THAT(m_tty.log(), ElementsAre()) << "a gone device is not asked again";
        } else {
            EXPECT_TRUE(read) << GetLastError();
            EXPECT_TRUE(m_tty.is_open());
        }
        EXPECT_TRUE(CloseHandle(handle));
        EXPECT_FALSE(m_tty.is_open());
    }
}

TEST_F(HangUp, BytesReadAreNotTakenForAHangUp) {
    HANDLE handle = open_clean();
    m_tty.queue_read({"T+25"});
    m_tty.queue_poll(POLLHUP);
    char buffer[8];
    DWORD done = 0;
    EXPECT_TRUE(ReadFile(handle, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "T+25");
    EXPECT_THAT(m_tty.log(), ElementsAre("read")) << "poll only after a read of 0 bytes";
    CloseHandle(handle);
}

struct GoneCallCase {
    const char* call;
    std::function<BOOL(HANDLE)> api_call;
};

TEST_F(HangUp, CallsOtherThanReadFindTheDeviceGoneByTheirErrno) {
    const GoneCallCase cases[] = {
        {"ioctl(TIOCMGET)",
         [](HANDLE handle) {
             DWORD status = 0;
             return GetCommModemStatus(handle, &status);
         }},
        {"ioctl(FIONREAD)",
         [](HANDLE handle) {
             DWORD errors = 0;
             COMSTAT stat{};
             return ClearCommError(handle, &errors, &stat);
         }},
        {"write",
         [](HANDLE handle) {
             DWORD done = 0;
             return WriteFile(handle, "x", 1, &done, nullptr);
         }},
    };
    for (const GoneCallCase& row : cases) {
        SCOPED_TRACE(row.call);
        HANDLE handle = open_clean();
        m_tty.fail(row.call, EIO, 1);
        EXPECT_FALSE(row.api_call(handle));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_DEVICE_NOT_CONNECTED});
        EXPECT_FALSE(m_tty.is_open());
        CloseHandle(handle);
    }
}

} // namespace
} // namespace scripted
