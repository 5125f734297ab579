// The tty driver on ptys: exclusive opening, refused entries, a peer hanging up, the missing
// modem lines of a pty, and bytes exchanged both ways without loss.
#include "tests/support/mapped_pty.h"
#include "platform/port_info/open_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::comm {
namespace {

using test_support::MappedPty;
using test_support::TempFolder;
using namespace std::chrono_literals;

constexpr auto k_deadline = 10s;

// Polls ClearCommError until `count` bytes are waiting or the deadline passes.
DWORD wait_for_received(HANDLE handle, DWORD count) {
    // Returns whatever was queued at the last check, which may be fewer than `count` after a
    // timeout or a failed ClearCommError.
    auto give_up = std::chrono::steady_clock::now() + k_deadline;
    COMSTAT stat{};
    DWORD errors = 0;
    while (ClearCommError(handle, &errors, &stat) && stat.cbInQue < count &&
           std::chrono::steady_clock::now() < give_up)
        usleep(1000);
    return stat.cbInQue;
}

// How many of this process's descriptors name `path` (a pty's node goes with its master, and
// the descriptors then name it "(deleted)").
int descriptors_open_on(const std::string& path) {
    int count = 0;
    // Each entry of /proc/self/fd is a link to what the descriptor names.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // An error (a descriptor closed between listing and reading) gives an empty target, which
        // is not counted.
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target == path || target == path + " (deleted)")
            ++count;
    }
    return count;
}

TEST(TtyOpen, SecondOpenerIsDeniedAndExclusiveModeEndsWithTheHandle) {
    MappedPty pty(31);
    HANDLE first = pty.open();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    int exclusive = 0;
    // TIOCGEXCL reads the kernel's exclusive flag on the slave directly, apart from the driver.
    ASSERT_EQ(ioctl(pty.slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    // The second open finds the slave in exclusive use, so it is refused with ERROR_ACCESS_DENIED.
    EXPECT_EQ(pty.open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    std::string diagnostic = platform::comm::last_open_failure();
    EXPECT_NE(diagnostic.find("COM31 ("), std::string::npos) << diagnostic;
    EXPECT_NE(diagnostic.find("in use by"), std::string::npos) << diagnostic;

    ASSERT_TRUE(CloseHandle(first));
    // Closing the handle must clear the kernel flag, or the reopen below would be refused.
    ASSERT_EQ(ioctl(pty.slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    HANDLE again = pty.open();
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST(TtyOpen, EntriesThatAreNotTerminalsAreRefusedAndNeverWritten) {
    TempFolder folder;
    // Points the port entries at this folder, so that COM32 to COM35 name the entries made below.
    test_support::ScopedEnv ports("COMLINK_PORTS", folder.path().string());
    std::filesystem::path file = folder.path() / "com32";
    std::ofstream(file) << "keep me";
    std::filesystem::create_directory(folder.path() / "com33");
    // /dev/null is a character device that is not a terminal, so only the terminal check can
    // refuse it.
    std::filesystem::create_symlink("/dev/null", folder.path() / "com34");
    // A link to a missing target, refused as missing rather than as not a terminal.
    std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "com35");
    // Taken before any open, to prove later that the file was never written.
    auto stamp = std::filesystem::last_write_time(file);

    struct Row {
        int com;
        DWORD error;
        const char* reason;
    };
    const Row rows[] = {
        {32, ERROR_FILE_NOT_FOUND, "not a terminal device (a regular file)"},
        {33, ERROR_FILE_NOT_FOUND, "not a terminal device (a folder)"},
        {34, ERROR_FILE_NOT_FOUND, "not a terminal device"},
        {35, ERROR_FILE_NOT_FOUND, "No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.com);
        EXPECT_EQ(test_support::open_com(row.com), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), row.error);
        std::string line = platform::comm::last_open_failure();
        // rfind at position 0 checks that the line starts with the port name.
        EXPECT_EQ(line.rfind("COM" + std::to_string(row.com) + " (", 0), 0u) << line;
        EXPECT_NE(line.find(row.reason), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 0) << "one line";
    }
    std::string content;
    std::getline(std::ifstream(file), content);
    // Content and write time unchanged: the refused open neither truncated nor wrote the file.
    EXPECT_EQ(content, "keep me");
    EXPECT_EQ(std::filesystem::last_write_time(file), stamp);
}

TEST(TtyDevice, PtyHasNoModemLinesAndNoErrorCounters) {
    MappedPty pty(36);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // A value the call must overwrite; 0 shows that a pty reports no modem lines.
    DWORD status = 0xFFFF;
    EXPECT_TRUE(GetCommModemStatus(handle, &status));
    EXPECT_EQ(status, 0u);
    // Setting and clearing lines is expected to succeed on a pty even though it has none.
    for (DWORD function : {SETDTR, CLRDTR, SETRTS, CLRRTS}) {
        EXPECT_TRUE(EscapeCommFunction(handle, function)) << function;
    }
    EXPECT_TRUE(SetCommBreak(handle));
    EXPECT_TRUE(ClearCommBreak(handle));
    DWORD errors = 0xFFFF;
    COMSTAT stat{};
    EXPECT_TRUE(ClearCommError(handle, &errors, &stat));
    EXPECT_EQ(errors, 0u);
    // A function code outside the ones listed is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(EscapeCommFunction(handle, 77));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(handle);
}

TEST(TtyDevice, ReadWithNothingArrivedReturnsAtOnce) {
    MappedPty pty(37);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // A read interval timeout of MAXDWORD with zero totals asks a read to return at once with what
    // has arrived.
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(handle, &timeouts));
    OVERLAPPED overlapped{};
    char buffer[16];
    // 99 is a value the read must overwrite with 0.
    DWORD read = 99;
    // With nothing arrived, the overlapped read completes at once with 0 bytes instead of pending.
    EXPECT_TRUE(ReadFile(handle, buffer, sizeof buffer, &read, &overlapped));
    EXPECT_EQ(read, 0u);
    DWORD transferred = 99;
    EXPECT_TRUE(GetOverlappedResult(handle, &overlapped, &transferred, TRUE));
    EXPECT_EQ(transferred, 0u);
    CloseHandle(handle);
}

TEST(TtyDevice, PeerHangingUpMakesEveryLaterCallFail) {
    MappedPty pty(38);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_EQ(write(pty.master(), "ab", 2), 2);
    // Waits until both bytes are queued, so the read below cannot find an empty queue.
    ASSERT_EQ(wait_for_received(handle, 2), 2u);
    char byte = 0;
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(handle, &byte, 1, &read, nullptr));
    EXPECT_EQ(byte, 'a');

    // The port's descriptor and the one MappedPty keeps on the slave.
    ASSERT_EQ(descriptors_open_on(pty.slave_path()), 2) << "the port's and the pair's own";
    // Closing the master hangs up the slave.
    pty.close_master();
    DWORD errors = 0;
    COMSTAT stat{};
    DCB dcb{};
    DWORD written = 0;
    // The read meets the hang-up, which from then on gives ERROR_DEVICE_NOT_CONNECTED.
    EXPECT_FALSE(ReadFile(handle, &byte, 1, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    // Released at once, before the handle closes, so the kernel can hand the name out again.
    EXPECT_EQ(descriptors_open_on(pty.slave_path()), 1);
    EXPECT_FALSE(ClearCommError(handle, &errors, &stat));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(WriteFile(handle, "x", 1, &written, nullptr));
    // A refused write reports no bytes written.
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(GetCommState(handle, &dcb));
    EXPECT_FALSE(SetCommState(handle, &dcb));
    EXPECT_FALSE(PurgeComm(handle, PURGE_RXCLEAR));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    // Closing still succeeds on a gone device.
    EXPECT_TRUE(CloseHandle(handle));
}

// Once gone, every call fails with ERROR_DEVICE_NOT_CONNECTED before its own checks (a purge
// with bad flags too), and GetOverlappedResult still answers the transfer it was given.
TEST(TtyDevice, EveryCallOnAGoneDeviceFails) {
    MappedPty pty(39);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    pty.close_master();
    char byte = 0;
    DWORD value = 0;
    // This first call finds the hang-up; the calls below run only after it.
    ASSERT_FALSE(ReadFile(handle, &byte, 1, &value, nullptr)) << "the read finds the hang-up";

    DCB dcb{};
    COMMTIMEOUTS timeouts{};
    COMSTAT stat{};
    const struct {
        const char* call;
        std::function<BOOL()> make;
    } rows[] = {
        {"SetupComm", [&] { return SetupComm(handle, 64, 64); }},
        {"GetCommState", [&] { return GetCommState(handle, &dcb); }},
        {"SetCommState", [&] { return SetCommState(handle, &dcb); }},
        {"GetCommTimeouts", [&] { return GetCommTimeouts(handle, &timeouts); }},
        {"SetCommTimeouts", [&] { return SetCommTimeouts(handle, &timeouts); }},
        {"GetCommMask", [&] { return GetCommMask(handle, &value); }},
        {"SetCommMask", [&] { return SetCommMask(handle, EV_RXCHAR); }},
        {"WaitCommEvent", [&] { return WaitCommEvent(handle, &value, nullptr); }},
        {"ClearCommError", [&] { return ClearCommError(handle, &value, &stat); }},
        {"PurgeComm", [&] { return PurgeComm(handle, 0x100); }},
        {"TransmitCommChar", [&] { return TransmitCommChar(handle, 'x'); }},
        {"EscapeCommFunction", [&] { return EscapeCommFunction(handle, SETDTR); }},
        {"SetCommBreak", [&] { return SetCommBreak(handle); }},
        {"ClearCommBreak", [&] { return ClearCommBreak(handle); }},
        {"GetCommModemStatus", [&] { return GetCommModemStatus(handle, &value); }},
        {"WriteFile", [&] { return WriteFile(handle, "x", 1, &value, nullptr); }},
    };
    for (const auto& row : rows) {
        // Reset before each call, so an error left by the row before cannot pass for this row's.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(row.make()) << row.call;
        EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED) << row.call;
    }
    // WaitCommInput reports the failure as WAIT_FAILED, not as FALSE.
    EXPECT_EQ(WaitCommInput(handle, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);

    OVERLAPPED finished{};
    // Filled in by hand as a finished transfer of 3 bytes, which GetOverlappedResult reports
    // without asking the device.
    finished.Internal = ERROR_SUCCESS;
    finished.InternalHigh = 3;
    DWORD transferred = 0;
    EXPECT_TRUE(GetOverlappedResult(handle, &finished, &transferred, FALSE));
    EXPECT_EQ(transferred, 3u);
    EXPECT_TRUE(CloseHandle(handle));
}

TEST(TtyDevice, QueueCountsAndPurge) {
    MappedPty pty(39);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_EQ(write(pty.master(), "12345", 5), 5);
    EXPECT_EQ(wait_for_received(handle, 5), 5u);
    // Throws away the 5 queued bytes, so the queue count must drop to 0.
    ASSERT_TRUE(PurgeComm(handle, PURGE_RXCLEAR));
    COMSTAT stat{};
    // A null errors pointer is accepted.
    ASSERT_TRUE(ClearCommError(handle, nullptr, &stat));
    EXPECT_EQ(stat.cbInQue, 0u);

    DWORD written = 0;
    ASSERT_TRUE(WriteFile(handle, "out", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    // Sent after "out", so the master should read "out!".
    ASSERT_TRUE(TransmitCommChar(handle, '!'));
    char buffer[8] = {};
    auto give_up = std::chrono::steady_clock::now() + k_deadline;
    std::string seen;
    // Reads until the 4 expected bytes arrive or the deadline passes; a read that gets nothing
    // sleeps 1 ms.
    while (seen.size() < 4 && std::chrono::steady_clock::now() < give_up) {
        ssize_t got = ::read(pty.master(), buffer, sizeof buffer);
        if (got > 0)
            seen.append(buffer, static_cast<std::size_t>(got));
        else
            usleep(1000);
    }
    EXPECT_EQ(seen, "out!");
    CloseHandle(handle);
}

// Pumps `size` bytes each way through WriteFile/ReadFile and the master side; a write that the
// pty does not take in full reports the smaller count, and the rest goes in the next call.
TEST(TtyDevice, LargeExchangeLosesNothing) {
    MappedPty pty(40);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // 1 MiB, larger than the pty's buffer, so some writes must come back short.
    constexpr std::size_t size = 1 << 20;
    std::string outgoing(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        outgoing[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);

    std::string at_master;
    std::size_t sent = 0;
    std::vector<char> chunk(65536);
    bool saw_short_write = false;
    auto give_up = std::chrono::steady_clock::now() + 60s;
    while (at_master.size() < size && std::chrono::steady_clock::now() < give_up) {
        DWORD written = 0;
        // Always asks for everything not yet taken; the count written decides where the next call
        // starts.
        DWORD asked = static_cast<DWORD>(size - sent);
        ASSERT_TRUE(WriteFile(handle, outgoing.data() + sent, asked, &written, nullptr));
        saw_short_write = saw_short_write || written < asked;
        sent += written;
        // Draining the master each round frees pty buffer room, so the next write can go on.
        ssize_t got = ::read(pty.master(), chunk.data(), chunk.size());
        if (got > 0)
            at_master.append(chunk.data(), static_cast<std::size_t>(got));
    }
    // Proves that the short-write path was actually taken.
    EXPECT_TRUE(saw_short_write) << "the pty buffer is smaller than the data";
    ASSERT_EQ(at_master.size(), size);
    EXPECT_TRUE(at_master == outgoing);

    std::string at_port;
    std::size_t returned = 0;
    give_up = std::chrono::steady_clock::now() + 60s;
    while (at_port.size() < size && std::chrono::steady_clock::now() < give_up) {
        if (returned < size) {
            // Sends back what the master received, as much as the pty takes each round.
            ssize_t put = ::write(pty.master(), at_master.data() + returned, size - returned);
            if (put > 0)
                returned += static_cast<std::size_t>(put);
        }
        DWORD read = 0;
        // A read may return 0 bytes; the loop keeps going until all the data or the deadline.
        ASSERT_TRUE(
            ReadFile(handle, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr));
        at_port.append(chunk.data(), read);
    }
    ASSERT_EQ(at_port.size(), size);
    EXPECT_TRUE(at_port == outgoing);
    CloseHandle(handle);
}

} // namespace
} // namespace platform::comm
