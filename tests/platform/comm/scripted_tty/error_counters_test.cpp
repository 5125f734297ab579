// The receive-error counters of TIOCGICOUNT become CE_* bits: each counter that moved since the
// last ClearCommError is reported once, then not again until it moves once more. Counts a
// device had before the open are not errors of this handle.
#include "tests/platform/comm/scripted_tty/scripted_com7_fixture.h"

#include <gmock/gmock.h>

namespace scripted {
namespace {

struct CounterCase {
    const char* name;
    int serial_icounter_struct::*counter;
    DWORD ce_bit;
};

const CounterCase k_counters[] = {
    {"framing", &serial_icounter_struct::frame, CE_FRAME},
    {"parity", &serial_icounter_struct::parity, CE_RXPARITY},
    {"overrun", &serial_icounter_struct::overrun, CE_OVERRUN},
    {"break", &serial_icounter_struct::brk, CE_BREAK},
    {"buffer overrun", &serial_icounter_struct::buf_overrun, CE_RXOVER},
};

using ErrorCounters = ScriptedPortTest;

DWORD refresh(HANDLE handle) {
    DWORD errors = 0xdead;
    COMSTAT stat{};
    EXPECT_TRUE(ClearCommError(handle, &errors, &stat)) << GetLastError();
    return errors;
}

TEST_F(ErrorCounters, EachCounterIsReportedOnceEachTimeItMoves) {
    for (const CounterCase& row : k_counters) {
        SCOPED_TRACE(row.name);
        HANDLE handle = open_clean();
        int& counter = m_tty.counters().*row.counter;
        EXPECT_EQ(refresh(handle), 0u) << "no error yet";
        counter += 1;
        EXPECT_EQ(refresh(handle), row.ce_bit);
        EXPECT_EQ(refresh(handle), 0u) << "reported again";
        EXPECT_EQ(refresh(handle), 0u) << "reported again";
        counter += 3;
        EXPECT_EQ(refresh(handle), row.ce_bit);
        EXPECT_EQ(refresh(handle), 0u) << "reported again";
        CloseHandle(handle);
    }
}

TEST_F(ErrorCounters, CountsFromBeforeTheOpenAreNotThisHandlesErrors) {
    // Each counter a different old value, so that a baseline taken in another order shows.
    int old_value = 7;
    for (const CounterCase& row : k_counters)
        m_tty.counters().*row.counter = old_value++;
    HANDLE handle = open_clean();
    EXPECT_EQ(refresh(handle), 0u);
    m_tty.counters().brk += 1;
    EXPECT_EQ(refresh(handle), DWORD{CE_BREAK});
    CloseHandle(handle);
}

TEST_F(ErrorCounters, CountersThatMoveTogetherAreReportedTogether) {
    HANDLE handle = open_clean();
    m_tty.counters().parity += 2;
    m_tty.counters().overrun += 1;
    EXPECT_EQ(refresh(handle), DWORD{CE_RXPARITY | CE_OVERRUN});
    m_tty.counters().frame += 1;
    EXPECT_EQ(refresh(handle), DWORD{CE_FRAME});
    EXPECT_EQ(refresh(handle), 0u);
    CloseHandle(handle);
}

TEST_F(ErrorCounters, ADeviceWithoutCountersReportsNoneAndIsNotAsked) {
    m_tty.fail("ioctl(TIOCGICOUNT)", ENOTTY);
    HANDLE handle = open_clean();
    m_tty.counters().brk += 1;
    EXPECT_EQ(refresh(handle), 0u);
    EXPECT_THAT(m_tty.log_of("ioctl(TIOCGICOUNT)"), testing::ElementsAre());
    CloseHandle(handle);
}

} // namespace
} // namespace scripted
