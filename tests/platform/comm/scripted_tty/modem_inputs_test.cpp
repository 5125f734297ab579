// The modem inputs of TIOCMGET as GetCommModemStatus reports them (MS_* bits) and as the
// library's ports read them (LineState). A device without modem lines reads none.
#include "Win32ComPort.h"
#include "platform/port_info/open_report.h"
#include "tests/platform/comm/scripted_tty/scripted_com7_fixture.h"

#include <gmock/gmock.h>

#include <sys/ioctl.h>

namespace scripted {
namespace {

struct InputCase {
    const char* name;
    int tiocm_bit;
    DWORD ms_bit;
    int line;
};

const InputCase k_inputs[] = {
    {"CTS", TIOCM_CTS, MS_CTS_ON, LINE_CTS},
    {"DSR", TIOCM_DSR, MS_DSR_ON, LINE_DSR},
    {"ring", TIOCM_RNG, MS_RING_ON, LINE_RI},
    {"carrier", TIOCM_CAR, MS_RLSD_ON, LINE_CD},
};

using ModemInputs = ScriptedPortTest;

DWORD modem_status(HANDLE handle) {
    DWORD status = 0xdead;
    EXPECT_TRUE(GetCommModemStatus(handle, &status)) << GetLastError();
    return status;
}

TEST_F(ModemInputs, EachInputAloneSetsItsOwnBit) {
    HANDLE handle = open_clean();
    for (const InputCase& row : k_inputs) {
        SCOPED_TRACE(row.name);
        // The outputs are on, so that an output bit taken for an input would show.
        m_tty.set_outputs(TIOCM_DTR | TIOCM_RTS);
        m_tty.set_inputs(row.tiocm_bit);
        EXPECT_EQ(modem_status(handle), row.ms_bit);
    }
    m_tty.set_inputs(TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CAR);
    EXPECT_EQ(modem_status(handle), DWORD{MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON});
    m_tty.set_inputs(0);
    EXPECT_EQ(modem_status(handle), 0u);
    CloseHandle(handle);
}

TEST_F(ModemInputs, LineStateReadsEachInputThroughTheDriver) {
    Win32ComPort port(k_com - 1, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK) << platform::comm::last_open_failure();
    for (const InputCase& row : k_inputs) {
        SCOPED_TRACE(row.name);
        m_tty.set_inputs(row.tiocm_bit);
        for (const InputCase& other : k_inputs)
            EXPECT_EQ(port.LineState(other.line, -1), other.line == row.line ? 1 : 0) << other.name;
    }
}

TEST_F(ModemInputs, ADeviceWithoutModemLinesReadsNoneAndIsNotAskedAgain) {
    m_tty.fail("ioctl(TIOCMGET)", ENOTTY);
    m_tty.set_inputs(TIOCM_CTS | TIOCM_CAR);
    HANDLE handle = open_clean();
    EXPECT_EQ(modem_status(handle), 0u);
    EXPECT_THAT(m_tty.log(), testing::ElementsAre());
    CloseHandle(handle);
}

TEST_F(ModemInputs, CtsLowUnderHardwareFlowControlIsAHold) {
    HANDLE handle = open_clean();
    DCB dcb{};
    ASSERT_TRUE(GetCommState(handle, &dcb));
    dcb.fOutxCtsFlow = 1;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    ASSERT_TRUE(SetCommState(handle, &dcb));
    for (int cts : {0, TIOCM_CTS}) {
        m_tty.set_inputs(cts);
        DWORD errors = 0;
        COMSTAT stat{};
        ASSERT_TRUE(ClearCommError(handle, &errors, &stat));
        EXPECT_EQ(stat.fCtsHold, cts == 0 ? 1u : 0u) << "CTS " << (cts != 0);
    }
    CloseHandle(handle);
}

} // namespace
} // namespace scripted
