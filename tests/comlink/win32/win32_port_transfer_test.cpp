// Win32ComPort writes, reads, queues, purging and the event operations on the virtual device.
#include "tests/comlink/win32/win32_port_fixture.h"

#include <gmock/gmock.h>

namespace comlink_test {
namespace {

using ::testing::ElementsAre;

// Writing zero bytes still makes one WriteFile call of length 0 and returns 0. The stored error
// stays CL_OK, so an empty write never counts as a short write.
TEST_F(Win32PortTest, WriteOfNothingCallsWriteFileAndKeepsTheLastError) {
    auto port = open_port();
    EXPECT_EQ(port->Write("", 0), 0);
    EXPECT_EQ(port->PeekLastError(), CL_OK);
    EXPECT_THAT(calls(), ElementsAre("WriteFile(0)"));
}

// One row per transmit-queue fill: how many bytes already sit in the device's out queue, and how
// many of the ten bytes the port should hand over.
struct WriteCase {
    const char* name;
    DWORD out_queue;
    int expected;
};

class WriteRoomTest : public Win32PortTest, public ::testing::WithParamInterface<WriteCase> {};

// The port asks the device how much fits and returns what was taken. For example, RoomForFour
// leaves kTxSize - 4 queued, so 4 of the 10 bytes go out, the device holds "0123", and the write
// returns 4.
TEST_P(WriteRoomTest, HandsOverWhatFitsAndReportsAShortWrite) {
    auto port = open_port();
    m_device->set_out_queue(GetParam().out_queue);
    EXPECT_EQ(port->Write("0123456789", 10), GetParam().expected);
    EXPECT_EQ(m_device->sent(), std::string("0123456789").substr(0, GetParam().expected));
    // The short-write code is stored only when fewer than all ten bytes were taken. A full
    // hand-over leaves CL_OK, as in the Empty row.
    EXPECT_EQ(port->PeekLastError(), GetParam().expected < 10 ? CL_ERR_SHORT_WRITE : CL_OK);
    // One call: no count is asked first, the device takes what fits.
    EXPECT_THAT(calls(), ElementsAre("WriteFile(10)"));
}

// Overfull queues more than the transmit size. The write still returns 0, never a negative count.
INSTANTIATE_TEST_SUITE_P(Queue, WriteRoomTest,
                         ::testing::Values(WriteCase{"Empty", 0, 10},
                                           WriteCase{"RoomForFour", kTxSize - 4, 4},
                                           WriteCase{"Full", kTxSize, 0},
                                           WriteCase{"Overfull", kTxSize + 100, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// While the device reports writes as pending, all six bytes count as handed over and no short
// write is stored.
TEST_F(Win32PortTest, PendingWriteCountsAsQueued) {
    auto port = open_port();
    m_device->set_writes_pending();
    EXPECT_EQ(port->Write("abcdef", 6), 6);
    EXPECT_EQ(port->PeekLastError(), CL_OK);
}

// A WriteFile that fails once returns 0 and stores CL_ERR_SHORT_WRITE. The port then calls
// ClearCommError to refresh the line state, so that call must follow the failed write.
TEST_F(Win32PortTest, FailedWriteRefreshesAgainAndReportsAShortWrite) {
    auto port = open_port();
    m_device->fail("WriteFile", ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(port->Write("abc", 3), 0);
    EXPECT_EQ(port->PeekLastError(), CL_ERR_SHORT_WRITE);
    EXPECT_THAT(calls(), ElementsAre("WriteFile(3)", "ClearCommError()"));
}

// Each read is one ReadFile for the full buffer size, and it returns only what has arrived. With
// nothing queued the result is 0, with "abc" it is 3, and with 13 bytes queued it is 10, leaving 3
// in the device.
TEST_F(Win32PortTest, ReadTakesOnlyWhatHasArrived) {
    auto port = open_port();
    char buffer[10] = {};
    EXPECT_EQ(port->Read(buffer, sizeof buffer), 0);
    EXPECT_THAT(calls(), ElementsAre("ReadFile(10)"));

    m_device->queue_receive("abc");
    // Drops the first read's call so the next expectation sees only the second read.
    m_device->clear_calls();
    EXPECT_EQ(port->Read(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_THAT(calls(), ElementsAre("ReadFile(10)"));

    m_device->queue_receive("0123456789ABC");
    EXPECT_EQ(port->Read(buffer, sizeof buffer), 10);
    EXPECT_EQ(m_device->received_pending(), 3u);
    EXPECT_EQ(port->PeekLastError(), CL_OK);
}

// A 0xFF byte comes back as 255, not as a sign-extended negative value that could be mistaken for
// an error code. An empty queue gives CL_ERR_NO_DATA without storing any error.
TEST_F(Win32PortTest, GetCharReturnsTheByteUnsignedOrNoData) {
    auto port = open_port();
    m_device->queue_receive("\xFF");
    EXPECT_EQ(port->GetChar(), 255);
    EXPECT_EQ(port->GetChar(), CL_ERR_NO_DATA);
    EXPECT_EQ(port->PeekLastError(), CL_OK);
}

// Both PutChar and PutString reach the device through Write, so the bytes arrive in call order as
// "xhello". Once the queue is full, PutChar both returns and stores CL_ERR_SHORT_WRITE.
TEST_F(Win32PortTest, PutCharAndPutStringGoThroughWrite) {
    auto port = open_port();
    EXPECT_EQ(port->PutChar('x'), CL_OK);
    EXPECT_EQ(port->PutString(""), 0);
    EXPECT_EQ(port->PutString("hello"), 5);
    EXPECT_EQ(m_device->sent(), "xhello");
    EXPECT_EQ(port->PeekLastError(), CL_OK);

    m_device->set_out_queue(kTxSize);
    EXPECT_EQ(port->PutChar('y'), CL_ERR_SHORT_WRITE);
    EXPECT_EQ(port->PeekLastError(), CL_ERR_SHORT_WRITE);
}

// The priority character goes out through TransmitCommChar. Its failure shows up only in the
// return value as CL_ERR_FAILED; the stored error stays CL_OK.
TEST_F(Win32PortTest, PriorityCharFailureIsReturnedOnly) {
    auto port = open_port();
    EXPECT_EQ(port->PutPriorityChar(0x13), CL_OK);
    EXPECT_EQ(m_device->sent(), "\x13");
    m_device->fail("TransmitCommChar", ERROR_GEN_FAILURE);
    EXPECT_EQ(port->PutPriorityChar(0x13), CL_ERR_FAILED);
    EXPECT_EQ(port->PeekLastError(), CL_OK);
}

// Each row gives the bytes waiting in the receive queue, the count passed to Purge(0, count), the
// expected return value, and the bytes left afterwards.
struct DrainCase {
    const char* name;
    int waiting;
    int count;
    int expected;
    DWORD left;
};

class DrainTest : public Win32PortTest, public ::testing::WithParamInterface<DrainCase> {};

// Purge on queue 0 with a count drains received bytes up to that count. With 3 waiting and a count
// of 5, all 3 go and the result is CL_OK. When the count is reached (5 of 5, or 5 of 8 leaving 3),
// the result is CL_ERR_FAILED. A count of -1 drains all 8 and returns CL_OK.
TEST_P(DrainTest, DrainsUpToTheCount) {
    auto port = open_port();
    m_device->queue_receive(std::string(GetParam().waiting, 'z'));
    EXPECT_EQ(port->Purge(0, GetParam().count), GetParam().expected);
    EXPECT_EQ(m_device->received_pending(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Receive, DrainTest,
                         ::testing::Values(DrainCase{"FewerThanCount", 3, 5, CL_OK, 0},
                                           DrainCase{"ExactlyCount", 5, 5, CL_ERR_FAILED, 0},
                                           DrainCase{"MoreThanCount", 8, 5, CL_ERR_FAILED, 3},
                                           DrainCase{"NegativeCountDrainsAll", 8, -1, CL_OK, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Purging queue 1 ignores the count: 0, 5 and -1 each make one PurgeComm call with 4. Queue 0 with
// a count of 0 makes a PurgeComm call with 8 instead of draining.
TEST_F(Win32PortTest, PurgeClearsOneQueue) {
    auto port = open_port();
    for (int count : {0, 5, -1})
        EXPECT_EQ(port->Purge(1, count), CL_OK);
    EXPECT_EQ(port->Purge(0, 0), CL_OK);
    EXPECT_THAT(calls(),
                ElementsAre("PurgeComm(4)", "PurgeComm(4)", "PurgeComm(4)", "PurgeComm(8)"));
}

// Three bytes received, seven queued to send, and CTS hold plus XOFF-sent give counts of 3 and 7,
// sizes of 4096 and 2048, and block flags of 3. With no holds the flags are 0, and an XOFF hold
// alone gives QS_BLOCK_RECEIVED.
TEST_F(Win32PortTest, QueueStatusFillsEveryFieldWithTheBlockFlags) {
    auto port = open_port();
    m_device->queue_receive("abc");
    m_device->set_out_queue(7);
    m_device->set_holds(/*cts_hold=*/true, false, false, /*xoff_sent=*/true);
    QueueStatus status;
    // Fills the struct with 0xFF so that any field GetQueueStatus leaves unset would fail its
    // check.
    std::memset(&status, 0xFF, sizeof status);
    port->GetQueueStatus(&status, 1);
    EXPECT_EQ(status.nRxFilled, 1);
    EXPECT_EQ(status.nRxCount, 3);
    EXPECT_EQ(status.nRxSize, 4096);
    EXPECT_EQ(status.nTxFilled, 1);
    EXPECT_EQ(status.nTxCount, 7);
    EXPECT_EQ(status.nTxSize, 2048);
    EXPECT_EQ(status.wBlockFlags, 3);

    m_device->set_holds(false, false, false, false);
    port->GetQueueStatus(&status, 7);
    EXPECT_EQ(status.wBlockFlags, 0);
    m_device->set_holds(false, false, /*xoff_hold=*/true, false);
    port->GetQueueStatus(&status, 7);
    EXPECT_EQ(status.wBlockFlags, QS_BLOCK_RECEIVED);
}

// Zero sizes keep kRxSize and kTxSize, while XonLim becomes 0 and XoffLim 128. Both queues are
// purged before and after SetupComm, and the state is written last with SetCommState.
TEST_F(Win32PortTest, SetQueueSizesOfZeroKeepsSizesAndClearsXonLim) {
    auto port = open_port();
    EXPECT_EQ(port->SetQueueSizes(0, 0, 0), CL_OK);
    EXPECT_EQ(port->m_nRxQueueSize, kRxSize);
    EXPECT_EQ(port->m_nTxQueueSize, kTxSize);
    EXPECT_EQ(m_device->dcb().XonLim, 0);
    EXPECT_EQ(m_device->dcb().XoffLim, 128);
    EXPECT_THAT(calls(), ElementsAre("PurgeComm(8)", "PurgeComm(4)", "SetupComm(4096,2048)",
                                     "PurgeComm(8)", "PurgeComm(4)", "SetCommState()"));
}

// Sizes wrap to their low 16 bits. A receive size of 0x18000 becomes 0x8000, and 0x10100 ends up
// as an XoffLim of 0x100. After that, a SetCommState failing with IE_DEFAULT is both returned and
// stored as CL_ERR_BAD_PARAMETER.
TEST_F(Win32PortTest, SetQueueSizesTakesLow16Bits) {
    auto port = open_port();
    EXPECT_EQ(port->SetQueueSizes(0x18000, 0x10100, 1000), CL_OK);
    EXPECT_EQ(port->m_nRxQueueSize, 0x8000u);
    EXPECT_EQ(port->m_nTxQueueSize, 1000u);
    EXPECT_EQ(m_device->dcb().XonLim, 0x6000);
    EXPECT_EQ(m_device->dcb().XoffLim, 0x100);

    m_device->fail("SetCommState", static_cast<DWORD>(IE_DEFAULT), 1);
    EXPECT_EQ(port->SetQueueSizes(0, 0, 0), CL_ERR_BAD_PARAMETER);
    EXPECT_EQ(port->PeekLastError(), CL_ERR_BAD_PARAMETER);
}

// The port reads the state back with GetCommState before setting the event character. That is why
// the local BaudRate edit is lost and the device keeps 19200. On success the result is nonzero; a
// failed SetCommState gives 0 and stores nothing.
TEST_F(Win32PortTest, SetEventCharReadsBackTheStateAndAnswersNonZero) {
    auto port = open_port();
    port->m_pDcb->BaudRate = 1234; // an unsent edit, dropped by the read-back
    EXPECT_NE(port->SetEventChar('~'), 0);
    EXPECT_EQ(m_device->dcb().EvtChar, '~');
    EXPECT_EQ(m_device->dcb().BaudRate, 19200u);
    EXPECT_THAT(calls(), ElementsAre("GetCommState()", "SetCommState()"));

    m_device->fail("SetCommState", ERROR_GEN_FAILURE);
    EXPECT_EQ(port->SetEventChar('!'), 0);
    EXPECT_EQ(port->PeekLastError(), CL_OK);
}

// Failure codes are mapped and only returned, never stored. IE_HARDWARE on SetCommMask becomes
// CL_ERR_HARDWARE, a generic failure on GetCommMask becomes CL_ERR_FAILED, and IE_NOPEN on
// WaitCommEvent becomes CL_ERR_HARDWARE.
TEST_F(Win32PortTest, EventMaskOperationsReturnMappedCodesWithoutStoring) {
    auto port = open_port();
    EXPECT_EQ(port->SetEventMask(EV_RXCHAR | EV_ERR), CL_OK);
    EXPECT_EQ(m_device->event_mask(), EV_RXCHAR | EV_ERR);
    DWORD mask = 0;
    EXPECT_EQ(port->GetEventMask(&mask), CL_OK);
    EXPECT_EQ(mask, EV_RXCHAR | EV_ERR);

    m_device->fail("SetCommMask", static_cast<DWORD>(IE_HARDWARE));
    m_device->fail("GetCommMask", ERROR_GEN_FAILURE);
    m_device->fail("WaitCommEvent", static_cast<DWORD>(IE_NOPEN));
    EXPECT_EQ(port->SetEventMask(0), CL_ERR_HARDWARE);
    EXPECT_EQ(port->GetEventMask(&mask), CL_ERR_FAILED);
    EXPECT_EQ(port->WaitEvent(&mask), CL_ERR_HARDWARE);
    EXPECT_EQ(port->PeekLastError(), CL_OK);
}

TEST_F(Win32PortTest, IdleAlwaysLetsTheWaitGoOn) {
    auto port = open_port();
    EXPECT_EQ(port->Idle(), 0);
}

// When ClearCommError fails, the counts and block flags read as 0 and the raised frame and overrun
// errors are not latched into m_dwCommErrors. Reads still take the 3 queued bytes, and after that
// GetChar finds no data.
TEST_F(Win32PortTest, FailedRefreshYieldsZeroCountsAndNoErrors) {
    auto port = open_port();
    m_device->queue_receive("abc");
    m_device->set_out_queue(kTxSize);
    m_device->set_holds(true, true, true, true);
    m_device->raise_errors(CE_FRAME | CE_OVERRUN);
    m_device->fail("ClearCommError", ERROR_GEN_FAILURE);

    QueueStatus status;
    port->GetQueueStatus(&status, 7);
    EXPECT_EQ(status.nRxCount, 0);
    EXPECT_EQ(status.nTxCount, 0);
    EXPECT_EQ(status.wBlockFlags, 0);
    // A read asks no count first: it takes what is there all the same.
    char buffer[4];
    EXPECT_EQ(port->Read(buffer, sizeof buffer), 3);
    EXPECT_EQ(port->GetChar(), CL_ERR_NO_DATA);
    EXPECT_EQ(port->m_dwCommErrors, 0u);
}

// Pairs a way of losing the device with the operation that meets it, plus the value that operation
// should return.
struct GoneCase {
    const char* name;
    // Makes the device go away, or fails one call as a vanished device does.
    void (*lose)(platform::comm::VirtualDevice& device);
    // The operation that meets it; returns what the operation returned.
    int (*meet)(TestablePort& port);
    int returned;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const GoneCase& c, std::ostream* out) {
    *out << c.name;
}

// Exposes the receive count, so a refresh that sees the device gone shows 0 even though "abc" is
// queued.
int QueueStatusCount(TestablePort& port) {
    QueueStatus status;
    port.GetQueueStatus(&status, 1);
    return status.nRxCount;
}

void Unplug(platform::comm::VirtualDevice& device) {
    device.unplug();
}

class DeviceGoneTest : public Win32PortTest, public ::testing::WithParamInterface<GoneCase> {};

// Every path but the last returns 0. PutChar instead returns the CL_ERR_HARDWARE that its inner
// Write stored.
INSTANTIATE_TEST_SUITE_P(
    Paths, DeviceGoneTest,
    ::testing::Values(GoneCase{"QueueStatusRefresh", Unplug, QueueStatusCount, 0},
                      GoneCase{"PollStatus", Unplug,
                               [](TestablePort& port) {
                                   port.PollStatus();
                                   return 0;
                               },
                               0},
                      GoneCase{"ReadAfterUnplug", Unplug,
                               [](TestablePort& port) {
                                   char buffer[4];
                                   return port.Read(buffer, sizeof buffer);
                               },
                               0},
                      GoneCase{"ReadFileFails",
                               [](platform::comm::VirtualDevice& device) {
                                   device.fail("ReadFile", ERROR_DEVICE_NOT_CONNECTED);
                               },
                               [](TestablePort& port) {
                                   char buffer[4];
                                   return port.Read(buffer, sizeof buffer);
                               },
                               0},
                      GoneCase{"WriteAfterUnplug", Unplug,
                               [](TestablePort& port) { return port.Write("xy", 2); }, 0},
                      GoneCase{"WriteFileFails",
                               [](platform::comm::VirtualDevice& device) {
                                   device.fail("WriteFile", ERROR_DEVICE_NOT_CONNECTED);
                               },
                               [](TestablePort& port) { return port.Write("xy", 2); }, 0},
                      GoneCase{"PutCharReturnsTheStoredCode", Unplug,
                               [](TestablePort& port) { return port.PutChar('x'); },
                               CL_ERR_HARDWARE}),
    [](const auto& info) { return std::string(info.param.name); });

// "abc" is queued before the device goes, so a result of 0 shows the queued data was not reached.
// Each path must store CL_ERR_HARDWARE, latch no comm errors, and still leave Close able to
// release the handle with CL_OK.
TEST_P(DeviceGoneTest, StoresHardwareFailureAndKeepsTheHandle) {
    const GoneCase& c = GetParam();
    auto port = open_port();
    m_device->queue_receive("abc");
    c.lose(*m_device);
    EXPECT_EQ(c.meet(*port), c.returned);
    EXPECT_EQ(port->PeekLastError(), CL_ERR_HARDWARE);
    EXPECT_EQ(port->m_dwCommErrors, 0u);
    // The handle is still the port's to release.
    EXPECT_EQ(port->Close(), CL_OK);
}

// A refresh that fails with ERROR_INVALID_HANDLE stores nothing, so the preset CL_ERR_BREAK
// survives both GetQueueStatus and a Read that returns 0.
TEST_F(Win32PortTest, OtherRefreshFailuresStoreNothing) {
    auto port = open_port();
    port->m_nLastError = CL_ERR_BREAK;
    m_device->fail("ClearCommError", ERROR_INVALID_HANDLE);
    QueueStatus status;
    port->GetQueueStatus(&status, 1);
    char buffer[4];
    EXPECT_EQ(port->Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(port->PeekLastError(), CL_ERR_BREAK);
}

// Records which operations run, so that the table-of-operations paths show.
class RecordingPort : public TestablePort {
public:
    using TestablePort::TestablePort;
    // Names of the operations in the order they were entered, including calls the port makes to
    // itself.
    std::vector<std::string> log;
    int Write(const void* data, std::uint32_t count) override {
        log.push_back("Write");
        return TestablePort::Write(data, count);
    }
    int Read(void* buffer, std::uint32_t count) override {
        log.push_back("Read");
        return TestablePort::Read(buffer, count);
    }
    int GetChar() override {
        log.push_back("GetChar");
        return TestablePort::GetChar();
    }
    int Purge(int which, int count) override {
        log.push_back("Purge(" + std::to_string(which) + "," + std::to_string(count) + ")");
        return TestablePort::Purge(which, count);
    }
    int MapLastError() override {
        log.push_back("MapLastError");
        return TestablePort::MapLastError();
    }
    void GetQueueStatus(QueueStatus* status, int selector) override {
        log.push_back("GetQueueStatus(" + std::to_string(selector) + ")");
        TestablePort::GetQueueStatus(status, selector);
    }
};

// PutChar and PutString each enter Write. Purge(0,10) with "ab" queued calls GetChar, and through
// it Read, three times; the third finds nothing and ends the drain. SetQueueSizes purges queue 0
// and then queue 1, twice, and its failed SetCommState goes through MapLastError. Report asks
// GetQueueStatus(7), and Close purges both queues.
TEST_F(Win32PortTest, TransferOperationsReachEachOtherThroughTheTable) {
    // Built directly rather than through open_port, so the overriding subclass is the object whose
    // table the operations go through.
    RecordingPort port(kPortIndex, kRxSize, kTxSize, 0);
    m_device->queue_receive("ab");
    port.PutChar('a');
    port.PutString("bc");
    port.Purge(0, 10);
    m_device->fail("SetCommState", ERROR_GEN_FAILURE, 1);
    port.SetQueueSizes(0, 0, 0);
    // The report callback is ignored; only the operations Report triggers matter here.
    port.Report([](const char*) {});
    port.Close();
    EXPECT_THAT(port.log, ElementsAre("Write", "Write", "Purge(0,10)", "GetChar", "Read", "GetChar",
                                      "Read", "GetChar", "Read", "Purge(0,0)", "Purge(1,0)",
                                      "Purge(0,0)", "Purge(1,0)", "MapLastError",
                                      "GetQueueStatus(7)", "Purge(0,0)", "Purge(1,0)"));
}

} // namespace
} // namespace comlink_test
