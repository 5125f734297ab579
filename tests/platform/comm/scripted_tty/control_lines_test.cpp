// DTR and RTS as SetCommState and EscapeCommFunction drive them: the levels the device ends
// with and the calls that got there. A device without modem lines is not asked at all.
#include "tests/platform/comm/scripted_tty/scripted_com7_fixture.h"

#include <gmock/gmock.h>

#include <sys/ioctl.h>

namespace scripted {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr int k_dtr = TIOCM_DTR;
constexpr int k_rts = TIOCM_RTS;

struct StateCase {
    const char* name;
    DWORD dtr_control;
    DWORD rts_control;
    int outputs_before;
    std::vector<std::string> calls;
    int outputs_after;
};

using ControlLines = ScriptedPortTest;

TEST_F(ControlLines, SetCommStateDrivesDtrAndRtsAsTheDcbSays) {
    const StateCase cases[] = {
        {"both enabled",
         DTR_CONTROL_ENABLE,
         RTS_CONTROL_ENABLE,
         0,
         {"ioctl(TIOCMBIS) DTR", "ioctl(TIOCMBIS) RTS"},
         k_dtr | k_rts},
        {"both disabled",
         DTR_CONTROL_DISABLE,
         RTS_CONTROL_DISABLE,
         k_dtr | k_rts,
         {"ioctl(TIOCMBIC) DTR", "ioctl(TIOCMBIC) RTS"},
         0},
        {"DTR enabled, RTS disabled",
         DTR_CONTROL_ENABLE,
         RTS_CONTROL_DISABLE,
         k_rts,
         {"ioctl(TIOCMBIS) DTR", "ioctl(TIOCMBIC) RTS"},
         k_dtr},
        {"DTR disabled, RTS enabled",
         DTR_CONTROL_DISABLE,
         RTS_CONTROL_ENABLE,
         k_dtr,
         {"ioctl(TIOCMBIC) DTR", "ioctl(TIOCMBIS) RTS"},
         k_rts},
        // No Linux counterparts: the lines stay as they are.
        {"DTR handshake, RTS toggle", DTR_CONTROL_HANDSHAKE, RTS_CONTROL_TOGGLE, k_dtr, {}, k_dtr},
        // CRTSCTS drives RTS itself.
        {"RTS handshake",
         DTR_CONTROL_ENABLE,
         RTS_CONTROL_HANDSHAKE,
         k_rts,
         {"ioctl(TIOCMBIS) DTR"},
         k_dtr | k_rts},
    };
    for (const StateCase& row : cases) {
        SCOPED_TRACE(row.name);
        HANDLE handle = open_clean();
        m_tty.set_outputs(row.outputs_before);
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        ASSERT_TRUE(GetCommState(handle, &dcb));
        dcb.fDtrControl = row.dtr_control;
        dcb.fRtsControl = row.rts_control;
        dcb.fOutxCtsFlow = row.rts_control == RTS_CONTROL_HANDSHAKE ? 1 : 0;
        EXPECT_TRUE(SetCommState(handle, &dcb)) << GetLastError();
        EXPECT_THAT(m_tty.log_of("ioctl(TIOCM"), ElementsAreArray(row.calls));
        EXPECT_EQ(m_tty.modem_bits() & (k_dtr | k_rts), row.outputs_after);
        CloseHandle(handle);
    }
}

struct EscapeCase {
    const char* name;
    DWORD function;
    std::vector<std::string> calls;
    int outputs_after; // from DTR off, RTS on
};

TEST_F(ControlLines, EscapeCommFunctionMakesOneCallPerFunction) {
    const EscapeCase cases[] = {
        {"SETDTR", SETDTR, {"ioctl(TIOCMBIS) DTR"}, k_dtr | k_rts},
        {"CLRDTR", CLRDTR, {"ioctl(TIOCMBIC) DTR"}, k_rts},
        {"SETRTS", SETRTS, {"ioctl(TIOCMBIS) RTS"}, k_rts},
        {"CLRRTS", CLRRTS, {"ioctl(TIOCMBIC) RTS"}, 0},
        {"SETBREAK", SETBREAK, {"ioctl(TIOCSBRK)"}, k_rts},
        {"CLRBREAK", CLRBREAK, {"ioctl(TIOCCBRK)"}, k_rts},
        {"SETXOFF", SETXOFF, {"tcflow(TCOOFF)"}, k_rts},
        {"SETXON", SETXON, {"tcflow(TCOON)"}, k_rts},
    };
    for (const EscapeCase& row : cases) {
        SCOPED_TRACE(row.name);
        HANDLE handle = open_clean();
        m_tty.set_outputs(k_rts);
        EXPECT_TRUE(EscapeCommFunction(handle, row.function)) << GetLastError();
        EXPECT_THAT(m_tty.log(), ElementsAreArray(row.calls));
        EXPECT_EQ(m_tty.modem_bits() & (k_dtr | k_rts), row.outputs_after);
        CloseHandle(handle);
    }
}

TEST_F(ControlLines, BreakCallsSetAndClearTheBreak) {
    HANDLE handle = open_clean();
    EXPECT_TRUE(SetCommBreak(handle));
    EXPECT_TRUE(ClearCommBreak(handle));
    EXPECT_THAT(m_tty.log(), ElementsAre("ioctl(TIOCSBRK)", "ioctl(TIOCCBRK)"));
    CloseHandle(handle);
}

TEST_F(ControlLines, UnknownFunctionIsRefusedWithoutACall) {
    HANDLE handle = open_clean();
    EXPECT_FALSE(EscapeCommFunction(handle, 99));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_THAT(m_tty.log(), ElementsAre());
    CloseHandle(handle);
}

TEST_F(ControlLines, ADeviceWithoutModemLinesIsNotDriven) {
    m_tty.fail("ioctl(TIOCMGET)", ENOTTY);
    HANDLE handle = open_clean();
    for (DWORD function : {SETDTR, CLRDTR, SETRTS, CLRRTS})
        EXPECT_TRUE(EscapeCommFunction(handle, function));
    DCB dcb{};
    ASSERT_TRUE(GetCommState(handle, &dcb));
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    EXPECT_TRUE(SetCommState(handle, &dcb));
    EXPECT_THAT(m_tty.log_of("ioctl(TIOCM"), ElementsAre());
    CloseHandle(handle);
}

TEST_F(ControlLines, AFailedLineCallFailsTheFunction) {
    HANDLE handle = open_clean();
    m_tty.fail("ioctl(TIOCMBIS)", EINVAL, 1);
    EXPECT_FALSE(EscapeCommFunction(handle, SETDTR));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(handle);
}

} // namespace
} // namespace scripted
