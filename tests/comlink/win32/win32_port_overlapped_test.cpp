// Overlapped transfers of Win32ComPort on the virtual device with writes that go pending: an
// OVERLAPPED is handed over again only once its transfer is done, and no transfer waits on the
// handle, which any completion on it would signal.
#include "tests/comlink/win32/win32_port_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace comlink_test {
namespace {

using ::testing::ElementsAre;

// Two pending writes in a row: before the second reuses the OVERLAPPED, the first is asked about
// with the non-waiting GetOverlappedResult, and both writes report every byte written.
TEST_F(Win32PortTest, APendingWriteIsAskedAboutBeforeItsOverlappedIsUsedAgain) {
    auto port = open_port();
    m_device->set_writes_pending();
    EXPECT_EQ(port->Write("ab", 2), 2);
    EXPECT_EQ(port->Write("cd", 2), 2);
    EXPECT_EQ(port->PeekLastError(), CL_OK);
    EXPECT_EQ(m_device->sent(), "abcd");
    EXPECT_THAT(calls(), ElementsAre("WriteFile(2)", "GetOverlappedResult(0)", "WriteFile(2)"));
}

TEST_F(Win32PortTest, NothingIsHandedOverWhileTheEarlierWriteIsInFlight) {
    auto port = open_port();
    m_device->set_writes_pending(false);
    EXPECT_EQ(port->Write("ab", 2), 2);
    // The next two polls find the first write still in flight.
    m_device->fail("GetOverlappedResult", ERROR_IO_INCOMPLETE, 2);

    // While it is in flight, Write and PutChar hand nothing to WriteFile and report a short write.
    EXPECT_EQ(port->Write("cd", 2), 0);
    EXPECT_EQ(port->TakeLastError(), CL_ERR_SHORT_WRITE);
    EXPECT_EQ(port->PutChar('x'), CL_ERR_SHORT_WRITE);
    EXPECT_EQ(port->TakeLastError(), CL_ERR_SHORT_WRITE);
    EXPECT_EQ(m_device->sent(), "ab");

    // Done now: the next write goes out, and later ones no longer ask.
    EXPECT_EQ(port->Write("cd", 2), 2);
    EXPECT_EQ(port->Write("ef", 2), 2);
    EXPECT_EQ(port->PeekLastError(), CL_OK);
    EXPECT_EQ(m_device->sent(), "abcdef");
    EXPECT_THAT(calls(),
                ElementsAre("WriteFile(2)", "GetOverlappedResult(0)", "GetOverlappedResult(0)",
                            "GetOverlappedResult(0)", "WriteFile(2)", "WriteFile(2)"));
}

// A poll that finds the device disconnected stores CL_ERR_HARDWARE but still frees the OVERLAPPED,
// so the new write goes out and counts all its bytes.
TEST_F(Win32PortTest, APendingWriteThatFindsTheDeviceGoneFreesItsOverlapped) {
    auto port = open_port();
    m_device->set_writes_pending(false);
    EXPECT_EQ(port->Write("ab", 2), 2);
    m_device->fail("GetOverlappedResult", ERROR_DEVICE_NOT_CONNECTED, 1);
    EXPECT_EQ(port->Write("cd", 2), 2);
    EXPECT_EQ(port->PeekLastError(), CL_ERR_HARDWARE);
    EXPECT_THAT(calls(), ElementsAre("WriteFile(2)", "GetOverlappedResult(0)", "WriteFile(2)"));
}

TEST_F(Win32PortTest, CloseStopsAndWaitsForAWriteInFlight) {
    auto port = open_port();
    m_device->set_writes_pending(false);
    EXPECT_EQ(port->Write("ab", 2), 2);
    m_device->fail("GetOverlappedResult", ERROR_IO_INCOMPLETE, 1);
    // Close aborts the pending write with PurgeComm(PURGE_TXABORT) and only then waits for it
    // before the handle is closed; only the first four calls and the last one are pinned here.
    EXPECT_EQ(port->Close(), CL_OK);
    std::vector<std::string> texts = calls();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(texts.begin(), texts.begin() + 4),
                ElementsAre("WriteFile(2)", "GetOverlappedResult(0)",
                            "PurgeComm(" + std::to_string(PURGE_TXABORT) + ")",
                            "GetOverlappedResult(1)"));
    EXPECT_EQ(texts.back(), "CloseHandle()");
}

TEST_F(Win32PortTest, NoTransferWaitsOnTheHandle) {
    auto port = open_port();
    m_device->set_writes_pending();
    m_device->queue_receive("xyz");
    char buffer[4];
    // Three rounds make six writes; each one after the first asks once about the write before it,
    // which gives the five non-waiting polls counted below, and no call waits.
    for (int round = 0; round < 3; ++round) {
        port->Write("ab", 2);
        port->Read(buffer, 1);
        port->PutChar('c');
        port->GetChar();
    }
    std::vector<std::string> texts = calls();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "GetOverlappedResult(1)"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "GetOverlappedResult(0)"), 5);
    EXPECT_EQ(m_device->sent(), "abcabcabc");
}

} // namespace
} // namespace comlink_test
