// One sequence of COMLINK calls on a COM port whose other end a peer serves, printed as rows
// "name<TAB>value". Built natively over our stand-in and for Windows (run under Wine), so that
// tests can compare the rows of both.
//   port_sequence sequence PORT MISSING   PORT: the served COM number; MISSING: one with no device
//   port_sequence wait PORT               figures of the pause WaitCommInput makes
//   port_sequence bulk PORT               64 KiB written in 1 KiB blocks to a slow sink
// The peer answers 'R' with 90 01 at once, 'D' with 90 01 after 200 ms, 'F' with "FIVE!", and
// echoes every other byte.
#include "LineSettings.h"
#include "PortLink.h"
#include "Win32ComPort.h"

#include "platform/win32/windows.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// A port whose device handle the sequence can also call directly.
class SequencePort : public Win32ComPort {
public:
    using Win32ComPort::Win32ComPort;
    // Returns the base class's device handle, so the sequence can call the Win32 comm functions on
    // the same handle the library uses.
    HANDLE Handle() const { return m_hDevice; }
};

// Flushes after every row, so rows already printed are not left in the buffer if a later call
// hangs or ends the process.
void Row(const char* name, const std::string& value) {
    std::printf("%s\t%s\n", name, value.c_str());
    std::fflush(stdout);
}

void Row(const char* name, long value) {
    Row(name, std::to_string(value));
}

// Each byte becomes two lowercase hex digits, with a space before every byte but the first. The
// unsigned char cast keeps 0x90 as "90" rather than a sign-extended value, so {0x90, 0x01} gives
// "90 01". A count of zero gives an empty string.
std::string Hex(const char* data, int count) {
    std::string text;
    char digits[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, i == 0 ? "%02x" : " %02x",
                      static_cast<unsigned char>(data[i]));
        text += digits;
    }
    return text;
}

// The outputs start as 0 and '?', so any that GetLineSettings leaves unwritten show in the row.
// The format is baud-parity-data-stop, as in "9600-N-8-1".
std::string Line(ComPort& port) {
    std::int32_t lBaud = 0;
    char cParity = '?';
    int nData = 0;
    int nStop = 0;
    port.GetLineSettings(&lBaud, &cParity, &nData, &nStop);
    return std::to_string(lBaud) + "-" + cParity + "-" + std::to_string(nData) + "-" +
           std::to_string(nStop);
}

// Both sides start at -1, so a side that GetHandshake does not write shows as -1 in the "rx/tx"
// text.
std::string Handshake(ComPort& port) {
    int nRx = -1;
    int nTx = -1;
    port.GetHandshake(&nRx, &nTx);
    return std::to_string(nRx) + "/" + std::to_string(nTx);
}

// What the device itself holds: the line and the flow-control fields.
std::string DeviceLine(HANDLE handle) {
    // Reads the DCB from the driver, apart from what the library reports. DCBlength must be set
    // before GetCommState. A failed read gives "failed" and the Win32 error code instead of the
    // fields.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb))
        return "failed " + std::to_string(GetLastError());
    char text[160];
    std::snprintf(text, sizeof text,
                  "%lu %u/%u/%u outx=%u inx=%u cts=%u dsr=%u dtr=%u rts=%u", //
                  static_cast<unsigned long>(dcb.BaudRate), dcb.ByteSize, dcb.Parity, dcb.StopBits,
                  static_cast<unsigned>(dcb.fOutX), static_cast<unsigned>(dcb.fInX),
                  static_cast<unsigned>(dcb.fOutxCtsFlow), static_cast<unsigned>(dcb.fOutxDsrFlow),
                  static_cast<unsigned>(dcb.fDtrControl), static_cast<unsigned>(dcb.fRtsControl));
    return text;
}

// Gives the driver's XonLim/XoffLim as "on/off", so the effect of SetQueueSizes can be seen on the
// device.
std::string DeviceLimits(HANDLE handle) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb))
        return "failed " + std::to_string(GetLastError());
    return std::to_string(dcb.XonLim) + "/" + std::to_string(dcb.XoffLim);
}

// Received bytes waiting, polled until `count` or two seconds have passed.
int AwaitRxCount(PortLink& link, int count) {
    // The unsigned subtraction GetTickCount() - dwStart stays correct across the 32-bit tick wrap.
    // On timeout, the last count is returned, which may be below `count`.
    const DWORD dwStart = GetTickCount();
    int nWaiting = link.RxCount();
    while (nWaiting < count && GetTickCount() - dwStart < 2000) {
        Sleep(5);
        nWaiting = link.RxCount();
    }
    return nWaiting;
}

// Classifies an elapsed time against an inclusive window. For example, Within(120, 100, 1000) is
// "in time", 99 is "early" and 1001 is "late".
const char* Within(DWORD dwElapsed, DWORD dwLeast, DWORD dwMost) {
    if (dwElapsed < dwLeast)
        return "early";
    return dwElapsed <= dwMost ? "in time" : "late";
}

// Opens the port directly with share mode 0, so the call fails while any other handle holds the
// port. The "\\.\COMn" form also reaches ports numbered above 9.
HANDLE OpenRaw(int nPort) {
    char szName[32];
    std::snprintf(szName, sizeof szName, "\\\\.\\COM%d", nPort);
    return CreateFileA(szName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

// The handle is closed at once, so the probe only reports whether the port could be taken at that
// moment.
std::string RawOpenOutcome(int nPort) {
    HANDLE handle = OpenRaw(nPort);
    if (handle == INVALID_HANDLE_VALUE)
        return "failed " + std::to_string(GetLastError());
    CloseHandle(handle);
    return "opened";
}

// Counts report lines so that they print as report.1, report.2, and so on. It is never reset, so a
// second Report call would continue the numbering.
int g_nReportLine = 0;
void ReportRow(const char* pszLine) {
    const std::string name = "report." + std::to_string(++g_nReportLine);
    Row(name.c_str(), pszLine);
}

void LineSettingsCases(SequencePort& port) {
    struct Case {
        const char* name;
        std::int32_t lBaud;
        char cParity;
        int nData;
        int nStop;
    };
    static const Case kCases[] = {
        {"settings.9600e71", 9600, 'E', 7, 1},    {"settings.38400o82", 38400, 'O', 8, 2},
        {"settings.57600n81", 57600, 'N', 8, 1},  {"settings.1000n81", 1000, 'N', 8, 1},
        {"settings.parity_x", 9600, 'X', 8, 1},   {"settings.databits_9", 9600, 'N', 9, 1},
        {"settings.stopbits_3", 9600, 'N', 8, 3},
    };
    for (const Case& c : kCases) {
        // Clears the stored error before each case, so the stored state reflects only this call.
        // Each row holds the call's result, the library's view and the device's DCB.
        port.TakeLastError();
        const int nResult = port.SetLineSettings(c.lBaud, c.cParity, c.nData, c.nStop);
        Row(c.name, std::to_string(nResult) + " " + Line(port) + " | " + DeviceLine(port.Handle()));
    }
    // Puts the line back to 9600-N-8-1, so later cases start from a known line whatever the
    // rejected or unusual cases left behind.
    port.SetLineSettings(9600, 'N', 8, 1);
}

void HandshakeCases(SequencePort& port) {
    struct Case {
        const char* name;
        int nRx;
        int nTx;
    };
    static const Case kCases[] = {
        {"handshake.xonxoff", LINE_XONXOFF, LINE_XONXOFF},
        {"handshake.rts_cts", LINE_RTS, LINE_CTS},
        {"handshake.dtr_dsr", LINE_DTR, LINE_DSR},
        {"handshake.rx_dsr", LINE_DSR, 0},
        {"handshake.rx_bad", 99, 0},
        {"handshake.tx_cd", 0, LINE_CD},
    };
    for (const Case& c : kCases) {
        port.TakeLastError();
        const int nResult = port.SetHandshake(c.nRx, c.nTx);
        // The stored error is printed next to the return value, so the rows show whether a refused
        // setting also leaves an error behind.
        Row(c.name, std::to_string(nResult) + " " + Handshake(port) + " stored " +
                        std::to_string(port.PeekLastError()) + " | " + DeviceLine(port.Handle()));
    }
    // Turns flow control off and clears any error from the cases, so the transfers that follow are
    // not held back or misreported.
    port.SetHandshake(HANDSHAKE_NONE, HANDSHAKE_NONE);
    port.TakeLastError();
}

void TransferCases(PortLink& link) {
    char buffer[16];
    DWORD dwStart = GetTickCount();
    // Nothing has been sent to the peer, so this read should time out. The elapsed time must be at
    // least the 100 ms timeout.
    const int nNone = link.ReadChar(100);
    Row("read.none", std::to_string(nNone) + " " + Within(GetTickCount() - dwStart, 100, 1000));

    link.WriteChar('R');
    dwStart = GetTickCount();
    int nRead = link.Read(buffer, 2, 2000);
    Row("read.reply", std::to_string(nRead) + " " + Hex(buffer, nRead) + " " +
                          Within(GetTickCount() - dwStart, 0, 1000));

    // The peer holds its answer to 'D' for 200 ms, so the read should end between 150 and 1500 ms.
    link.WriteChar('D');
    dwStart = GetTickCount();
    nRead = link.Read(buffer, 2, 2000);
    Row("read.delayed", std::to_string(nRead) + " " + Hex(buffer, nRead) + " " +
                            Within(GetTickCount() - dwStart, 150, 1500));

    link.WriteChar('D');
    // A 30 ms timeout ends before the delayed reply arrives. The next read picks up those late
    // bytes, so they do not spill into the echo checks below.
    nRead = link.Read(buffer, 2, 30);
    Row("read.too_short", nRead);
    nRead = link.Read(buffer, 2, 2000);
    Row("read.late_bytes", std::to_string(nRead) + " " + Hex(buffer, nRead));

    // With a 20 ms pause per character, three characters take at least 60 ms. The results are ORed
    // so that any nonzero result shows in the row. The delay goes back to 0 before the echo is
    // read.
    link.m_nCharDelay = 20;
    dwStart = GetTickCount();
    int nWriteResult = 0;
    for (char c : std::string("abc"))
        nWriteResult |= link.WriteChar(static_cast<unsigned char>(c));
    Row("write.paced",
        std::to_string(nWriteResult) + " " + Within(GetTickCount() - dwStart, 60, 1000));
    link.m_nCharDelay = 0;
    nRead = link.Read(buffer, 3, 2000);
    Row("write.paced_echo", std::string(buffer, static_cast<std::size_t>(nRead)));

    Row("write.block", link.Write("hello", 5));
    nRead = link.Read(buffer, 5, 2000);
    Row("write.block_echo", std::string(buffer, static_cast<std::size_t>(nRead)));

    // Preset to 0xFFFF so that a value GetErrorFlags leaves unwritten is visible.
    LineErrorFlags wFlags = 0xFFFF;
    const int nFlags = link.GetErrorFlags(&wFlags);
    Row("errors.flags", std::to_string(nFlags) + " " + std::to_string(wFlags));
}

void QueueCases(SequencePort& port, PortLink& link) {
    Row("queues.set", port.SetQueueSizes(1024, 100, 512));
    Row("queues.limits", DeviceLimits(port.Handle()));
    QueueStatus status{};
    port.GetQueueStatus(&status, 7);
    Row("queues.sizes", std::to_string(status.nRxSize) + "/" + std::to_string(status.nTxSize));

    // The peer answers 'F' with five bytes. The code waits for them so that the purge has
    // something waiting to drop.
    link.WriteChar('F');
    Row("purge.waiting", AwaitRxCount(link, 5));
    Row("purge.rx", port.Purge(0, 0));
    Row("purge.after", link.RxCount());

    link.WriteChar('F');
    AwaitRxCount(link, 5);
    // Calls Purge with counts of 3 and then 10 against the five waiting bytes, recording each
    // result and what RxCount shows in between.
    Row("purge.drain_3", port.Purge(0, 3));
    Row("purge.drain_left", link.RxCount());
    Row("purge.drain_all", port.Purge(0, 10));
    Row("purge.tx", port.Purge(1, 0));
}

int Sequence(int nPort, int nMissing) {
    // Port numbers on the command line are 1-based, while the constructor and g_portOpenCount take
    // nPort - 1. A PORT of 0 or below would therefore index before the array.
    SequencePort port(nPort - 1, 4096, 2048, 0);
    Row("open.error", port.PeekLastError());
    Row("open.count", g_portOpenCount[nPort - 1]);
    if (port.PeekLastError() != CL_OK)
        return 1;
    Row("open.line", Line(port));
    Row("open.handshake", Handshake(port));
    Row("open.dtr_rts", std::to_string(port.LineState(LINE_DTR, -1)) + "/" +
                            std::to_string(port.LineState(LINE_RTS, -1)));
    Row("open.modem", std::to_string(port.LineState(LINE_CTS, -1)) +
                          std::to_string(port.LineState(LINE_DSR, -1)) +
                          std::to_string(port.LineState(LINE_RI, -1)) +
                          std::to_string(port.LineState(LINE_CD, -1)));
    Row("open.break", port.SetBreak(-1));
    Row("open.device", DeviceLine(port.Handle()));
    Row("open.limits", DeviceLimits(port.Handle()));
    // Records whether ReadIntervalTimeout is MAXDWORD (1 or 0) and the total read constant that
    // the library set on the handle.
    COMMTIMEOUTS timeouts{};
    GetCommTimeouts(port.Handle(), &timeouts);
    Row("open.timeouts", std::to_string(timeouts.ReadIntervalTimeout == MAXDWORD) + " " +
                             std::to_string(timeouts.ReadTotalTimeoutConstant));
    // Preset to 1 so that an unwritten mask is visible.
    DWORD dwMask = 1;
    const int nMaskResult = port.GetEventMask(&dwMask);
    Row("open.event_mask", std::to_string(nMaskResult) + " " + std::to_string(dwMask));
    port.Report(ReportRow);

    {
        // The link lives only in this scope. The 38400-E-7-2 and RTS/CTS settings made inside it
        // are checked by the guards rows after the link is destroyed.
        PortLink link(&port);
        Row("link.error", port.PeekLastError());
        Row("link.line", Line(port));
        Row("link.handshake", Handshake(port));
        Row("link.device", DeviceLine(port.Handle()));
        LineSettingsCases(port);
        HandshakeCases(port);
        TransferCases(link);
        QueueCases(port, link);
        port.SetLineSettings(38400, 'E', 7, 2);
        port.SetHandshake(LINE_RTS, LINE_CTS);
    }
    Row("guards.line", Line(port));
    Row("guards.handshake", Handshake(port));
    Row("guards.device", DeviceLine(port.Handle()));

    {
        // A second object on a port that is already open. Its error and the open count show how
        // the library handles the duplicate.
        SequencePort second(nPort - 1, 4096, 2048, 0);
        Row("inuse.error", second.PeekLastError());
        Row("inuse.count", g_portOpenCount[nPort - 1]);
    }
    // The port is still held by `port`, so this raw open shows whether the driver refuses a second
    // handle.
    Row("inuse.raw_open", RawOpenOutcome(nPort));

    {
        SequencePort missing(nMissing - 1, 4096, 2048, 0);
        Row("missing.error", missing.PeekLastError());
        Row("missing.count", g_portOpenCount[nMissing - 1]);
        // Clears the error from the failed open, so the row for Close shows only what Close
        // returns on a port that never opened.
        missing.TakeLastError();
        Row("missing.close", missing.Close());
    }
    Row("missing.raw_open", RawOpenOutcome(nMissing));

    Row("close.result", port.Close());
    // A second Close on the same object records how closing an already closed port is answered.
    // The raw open after it shows whether the port was freed.
    Row("close.again", port.Close());
    Row("close.raw_open", RawOpenOutcome(nPort));
    return 0;
}

// CPU time of the process, in milliseconds.
double CpuMs() {
#if defined(_WIN32)
    // FILETIME counts 100 ns units, so dividing the kernel plus user total by 10000 gives
    // milliseconds. Elsewhere, std::clock() gives processor time instead.
    FILETIME created;
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
#else
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
#endif
}

std::string Figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

int Wait(int nPort) {
    SequencePort port(nPort - 1, 4096, 2048, 0);
    if (port.PeekLastError() != CL_OK) {
        Row("open.error", port.PeekLastError());
        return 1;
    }
    PortLink link(&port);
    const HANDLE handle = port.Handle();

    // Quiet line: 1 ms pauses for a second.
    double dCpu = CpuMs();
    DWORD dwStart = GetTickCount();
    int nPauses = 0;
    int nTimeouts = 0;
    // The loop runs at least once, because the first check is 0 < 1000, so nPauses is never zero
    // in the divisions below. For example, 1000 pauses over 1000 ms gives "1.000".
    while (GetTickCount() - dwStart < 1000) {
        nTimeouts += WaitCommInput(handle, 1) == WAIT_TIMEOUT ? 1 : 0;
        ++nPauses;
    }
    DWORD dwElapsed = GetTickCount() - dwStart;
    Row("quiet.pauses", nPauses);
    Row("quiet.timeouts", nTimeouts);
    Row("quiet.ms_per_pause", Figure(static_cast<double>(dwElapsed) / nPauses));
    // CPU milliseconds used per second of wall time while pausing. A value near 1000 would mean
    // the pauses spin instead of sleeping.
    Row("quiet.cpu_ms_per_s", Figure((CpuMs() - dCpu) * 1000.0 / dwElapsed));

    // A timed read with nothing coming: the library's wait for a second.
    dCpu = CpuMs();
    dwStart = GetTickCount();
    link.ReadChar(1000);
    dwElapsed = GetTickCount() - dwStart;
    Row("readchar.ms", static_cast<long>(dwElapsed));
    Row("readchar.cpu_ms", Figure(CpuMs() - dCpu));

    // Round trip of a reply the peer sends at once.
    double dTotal = 0;
    const int kTrips = 20;
    // Averages 20 round trips. Each writes 'R' and times the read of the two-byte reply.
    for (int i = 0; i < kTrips; ++i) {
        char buffer[4];
        link.WriteChar('R');
        dwStart = GetTickCount();
        link.Read(buffer, 2, 2000);
        dTotal += GetTickCount() - dwStart;
    }
    Row("reply.ms", Figure(dTotal / kTrips));

    // Input that arrived and is not read: ends one pause at most, then pauses sleep again.
    link.WriteChar('R');
    // Waits until the reply has arrived and stays unread. The three 50 ms calls then show their
    // results and how long they take together with input pending.
    AwaitRxCount(link, 2);
    std::string results;
    dwStart = GetTickCount();
    for (int i = 0; i < 3; ++i)
        results += std::to_string(WaitCommInput(handle, 50)) + " ";
    Row("unread.results", results);
    Row("unread.ms", static_cast<long>(GetTickCount() - dwStart));
    // Drops the unread reply so that it does not stay in the receive queue.
    port.Purge(0, 0);
    return 0;
}

// The byte at `position` of the bulk transfer.
char BulkByte(std::uint32_t position) {
    // The pattern repeats every 251 bytes. Since 251 does not divide 1024, each block starts at a
    // different point: position 1024 gives byte 20, so a lost or repeated block shifts every later
    // byte.
    return static_cast<char>(position % 251);
}

int Bulk(int nPort) {
    SequencePort port(nPort - 1, 4096, 2048, 0);
    if (port.PeekLastError() != CL_OK) {
        Row("open.error", port.PeekLastError());
        return 1;
    }
    PortLink link(&port);
    link.WriteChar('S');
    const std::uint32_t kTotal = 64 * 1024;
    std::string data(kTotal, '\0');
    for (std::uint32_t i = 0; i < kTotal; ++i)
        data[i] = BulkByte(i);

    std::uint32_t nSent = 0;
    int nShort = 0;
    const DWORD dwStart = GetTickCount();
    while (nSent < kTotal && GetTickCount() - dwStart < 30000) {
        // The block is the smaller of 1024 and what remains, so the last write never goes past
        // kTotal.
        const std::uint32_t nBlock = kTotal - nSent < 1024 ? kTotal - nSent : 1024;
        const int nQueued = link.Write(data.data() + nSent, nBlock);
        // Write returns how many bytes it queued. Only those are counted, and after a short write
        // the port is idled before the rest of the block is tried again.
        nSent += static_cast<std::uint32_t>(nQueued);
        if (static_cast<std::uint32_t>(nQueued) < nBlock) {
            ++nShort;
            port.Idle();
        }
    }
    Row("bulk.sent", static_cast<long>(nSent));
    // A short write stores CL_ERR_SHORT_WRITE; nothing else may have failed.
    const int nError = port.TakeLastError();
    // CL_ERR_SHORT_WRITE is reported as CL_OK, so the row differs only when some other failure was
    // stored.
    Row("bulk.error", nError == CL_ERR_SHORT_WRITE ? CL_OK : nError);
    QueueStatus status{};
    // Polls every 10 ms until the transmit queue is empty or 30 s have passed since the first
    // write. bulk.drained is nonzero only if the time ran out.
    do {
        Sleep(10);
        port.GetQueueStatus(&status, 7);
    } while (status.nTxCount != 0 && GetTickCount() - dwStart < 30000);
    Row("bulk.drained", status.nTxCount);
    Row("bulk.short_writes", nShort > 0 ? "some" : "none");
    // The sink is slow: give it the time to take the last bytes before the port goes.
    Sleep(1500);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Each mode runs only with its exact argument count. Anything else prints the usage to stderr
    // and returns 2.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sequence" && argc == 4)
        return Sequence(std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "wait" && argc == 3)
        return Wait(std::atoi(argv[2]));
    if (mode == "bulk" && argc == 3)
        return Bulk(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: port_sequence sequence PORT MISSING | wait PORT | bulk PORT\n");
    return 2;
}
