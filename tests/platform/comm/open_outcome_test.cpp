// The open-report hook hears exactly one outcome per open: a failure at once, a failure in the
// device's first calls (the first configuration, the first receive count), or success once the
// first receive count works. last_open_failure() gives the same text to library callers, per
// thread; the library prints nothing unless a program installs print_open_failure. CreateFileA
// also opens a device by its path.
#include "tests/support/mapped_pty.h"
#include "platform/port_info/open_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <unistd.h>

namespace platform::comm {
namespace {

using test_support::MappedPty;
using test_support::TempFolder;

// A function-local static lets the capture-less lambda given as the hook reach the list, since
// that lambda is passed as a plain function pointer.
std::vector<std::string>& outcomes() {
    static std::vector<std::string> s_outcomes;
    return s_outcomes;
}

// Records what the hook hears for its life.
class OutcomeRecorder {
public:
    OutcomeRecorder() {
        outcomes().clear();
        // Clears what earlier recorders heard and keeps the hook it replaces, so the destructor
        // restores it even between rows of one test.
        m_previous = set_open_report_hook([](const char* line) { outcomes().push_back(line); });
    }
    ~OutcomeRecorder() { set_open_report_hook(m_previous); }
    const std::vector<std::string>& heard() const { return outcomes(); }

private:
    OpenReportHook m_previous = nullptr;
};

// Stands for the port's first receive count, the call after which an open counts as settled.
bool receive_count(HANDLE handle) {
    DWORD errors = 0;
    COMSTAT stat{};
    return ClearCommError(handle, &errors, &stat) != FALSE;
}

// Reads the current state first so only the rate changes; DCBlength is set before the read.
bool configure_9600(HANDLE handle) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb))
        return false;
    dcb.BaudRate = CBR_9600;
    return SetCommState(handle, &dcb) != FALSE;
}

TEST(OpenOutcome, SuccessIsHeardOnceAtTheFirstReceiveCount) {
    OutcomeRecorder recorder;
    MappedPty pty(50);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // Neither a good configuration nor one refused for ByteSize 9 settles the outcome; the first
    // receive count reports success and the second adds nothing.
    EXPECT_TRUE(configure_9600(handle));
    DCB refused{};
    refused.BaudRate = CBR_9600;
    refused.ByteSize = 9; // the caller's mistake, not the device's
    EXPECT_FALSE(SetCommState(handle, &refused));
    EXPECT_TRUE(recorder.heard().empty()) << "nothing is settled before the first receive count";
    EXPECT_TRUE(receive_count(handle));
    EXPECT_TRUE(receive_count(handle));
    CloseHandle(handle);
    // Success is heard as one empty line.
    EXPECT_EQ(recorder.heard(), std::vector<std::string>{""});
    EXPECT_EQ(last_open_failure(), "");
}

// Closing a handle that never asked for a receive count still reports success, once.
TEST(OpenOutcome, CloseBeforeAnyReceiveCountIsASuccess) {
    OutcomeRecorder recorder;
    MappedPty pty(51);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    EXPECT_EQ(recorder.heard(), std::vector<std::string>{""});
}

TEST(OpenOutcome, DeviceGoneInItsFirstCallsGetsItsLine) {
    struct Row {
        const char* name;
        bool (*first_call)(HANDLE);
        const char* call;
    };
    const Row rows[] = {
        {"first configuration", configure_9600, "SetCommState"},
        {"first receive count", receive_count, "ClearCommError"},
    };
    for (const Row& row : rows) {
        OutcomeRecorder recorder;
        MappedPty pty(52);
        HANDLE handle = pty.open();
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << row.name;
        // With the master closed, the row's first call fails, and its name appears in the line.
        pty.close_master(); // the other end hangs up: every later call on the tty fails
        EXPECT_FALSE(row.first_call(handle)) << row.name;
        // A second failing call adds no line: exactly one outcome must be heard.
        EXPECT_FALSE(receive_count(handle)) << row.name;
        CloseHandle(handle);
        // The line names the COM number, its map entry and the link's target before the failing
        // call.
        std::string line = "COM52 (" + pty.folder().entry(52) + " -> " + pty.slave_path() +
                           "): opened, but " + row.call +
                           " failed: the device has gone away (unplugged, or its other end "
                           "closed)";
        EXPECT_EQ(recorder.heard(), std::vector<std::string>{line}) << row.name;
        EXPECT_EQ(last_open_failure(), line) << row.name;
    }
}

TEST(OpenOutcome, LastFailureBelongsToTheThreadThatOpened) {
    TempFolder folder;
    std::string missing = (folder.path() / "ttyUSB9").string();
    ::testing::internal::CaptureStderr();
    // A missing path fails, prints nothing without a printing hook, and sets this thread's failure
    // text to the path and its error.
    EXPECT_EQ(CreateFileA(missing.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the library prints nothing";
    EXPECT_EQ(last_open_failure(), missing + ": No such file or directory");
    std::string other_thread = "unset";
    // A fresh thread sees an empty text, so the failure is kept per thread.
    std::thread([&] { other_thread = last_open_failure(); }).join();
    EXPECT_EQ(other_thread, "");

    MappedPty pty(53);
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(receive_count(handle));
    EXPECT_EQ(last_open_failure(), "") << "a good open clears it";
    CloseHandle(handle);
}

TEST(OpenOutcome, ThePrintingHookWritesEachFailureAsALineOnStandardError) {
    TempFolder folder;
    std::string missing = (folder.path() / "ttyUSB8").string();
    // With print_open_failure installed, a failure is written as its text plus a newline and a
    // success writes nothing; set_open_report_hook returns the hook it replaced, which is checked
    // when the old one is restored.
    const OpenReportHook previous = set_open_report_hook(print_open_failure);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CreateFileA(missing.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), missing + ": No such file or directory\n");

    MappedPty pty(55);
    ::testing::internal::CaptureStderr();
    HANDLE handle = pty.open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(receive_count(handle));
    CloseHandle(handle);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a success prints nothing";
    EXPECT_EQ(set_open_report_hook(previous), &print_open_failure);
}

TEST(OpenByPath, DevicePathsOpenDirectlyAndThroughLinks) {
    MappedPty pty(54);
    TempFolder by_id;
    std::string link = (by_id.path() / "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0").string();
    std::filesystem::create_symlink(pty.slave_path(), link);
    // Both the slave path and a link to it open, and a byte written reaches the master; while one
    // is open, opening the same device as COM54 is refused as in use.
    for (const std::string& path : {pty.slave_path(), link}) {
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << path << ": " << last_open_failure();
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(handle, "B", 1, &written, nullptr)) << path;
        EXPECT_EQ(pty.read_master(1, std::chrono::seconds(5)), "B") << path;
        EXPECT_EQ(pty.open(), INVALID_HANDLE_VALUE) << "the same device by its COM name";
        EXPECT_NE(last_open_failure().find("in use by"), std::string::npos) << last_open_failure();
        CloseHandle(handle);
    }
    // The last error is cleared first, so ERROR_FILE_NOT_FOUND can only come from this open of a
    // relative path.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateFileA("dev/ttyS0", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << "a relative path is no device name";
}

} // namespace
} // namespace platform::comm
