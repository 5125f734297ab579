// The conversation with the probe: commands, pauses, bounds and reply handling.
#include "probe/ProbeConversation.h"

#include "InputWait.h"
#include "LineSettings.h"
#include "PortLink.h"
#include "Win32ComPort.h"

ComPort* g_pPort = nullptr;
PortLink* g_pLink = nullptr;
LineSettings* g_pSettings = nullptr;

CProbeConversation& DialogConversation() {
    static CProbeConversation conversation(g_pPort, g_pLink, g_pSettings);
    return conversation;
}

void DeleteSerialObjects() {
    DialogConversation().DeleteObjects();
}

namespace {

const DWORD kRxQueueSize = 4096;
const DWORD kTxQueueSize = 2048;

const DWORD kIdentifyPauseMs = 150;
const DWORD kAsciiSettleMs = 30;
const int kReadTimeoutMs = 100;

// After giving up, bytes of the late reply that arrive within this pause are dropped with
// what came before, so that they do not start the next reply.
const DWORD kLateReplyGraceMs = 100;

// The probe's line: 9600 baud, 10 bits a byte (start bit, 8 data bits, stop bit).
const std::int32_t kLineBaud = 9600;
const DWORD kBitsPerByte = 10;

const int kBinaryReplyLength = 2;
const int kAsciiReplyLength = 5;

} // namespace

CProbeConversation::CProbeConversation(ComPort*& rpPort, PortLink*& rpLink,
                                       LineSettings*& rpSettings)
    : m_rpPort(rpPort), m_rpLink(rpLink), m_rpSettings(rpSettings), m_dwBytesDropped(0),
      m_pStop(nullptr) {}

void CProbeConversation::SetStopFlag(const std::atomic<bool>* pStop) {
    m_pStop = pStop;
}

BOOL CProbeConversation::StopRequested() const {
    return m_pStop != nullptr && m_pStop->load();
}

void CProbeConversation::DeleteObjects() {
    // Guards restore what they saved while the port is still open.
    if (m_rpSettings != nullptr) {
        delete m_rpSettings;
        m_rpSettings = nullptr;
    }
    if (m_rpLink != nullptr) {
        delete m_rpLink;
        m_rpLink = nullptr;
    }
    if (m_rpPort != nullptr) {
        delete m_rpPort;
        m_rpPort = nullptr;
    }
}

// The settings object exists only once the port came up, so it marks a usable link.
BOOL CProbeConversation::HasOpenPort() const {
    return m_rpLink != nullptr && m_rpSettings != nullptr;
}

DWORD CProbeConversation::GetBytesDropped() const {
    return m_dwBytesDropped;
}

void CProbeConversation::SendCommand(BYTE bCommand) {
    m_rpLink->Write(&bCommand, 1);
}

// A port whose device went away keeps CL_ERR_HARDWARE as its last error.
BOOL CProbeConversation::DeviceGone() const {
    return m_rpPort != nullptr && m_rpPort->PeekLastError() == CL_ERR_HARDWARE;
}

// The line time of nBytes in whole milliseconds, rounded down, at least 1: the last of nBytes
// cannot come sooner after the byte before them.
static DWORD LineTimeMs(int nBytes) {
    const DWORD dwBits = static_cast<DWORD>(nBytes) * kBitsPerByte * 1000;
    const DWORD dwMs = dwBits / static_cast<DWORD>(kLineBaud);
    return dwMs > 0 ? dwMs : 1;
}

// Polls the receive count until nBytes are waiting; FALSE when the limit passes, the device
// is gone or a stop is requested. Between two polls it waits on the device: until input arrives or
// the time left runs out while nothing has come; once part of the reply is there, for the line
// time of the rest each time more has come, else 1 ms, since bytes already waiting end no pause.
// A port that cannot wait on its device is polled in 1 ms sleeps.
BOOL CProbeConversation::WaitForReply(int nBytes) {
    const DWORD dwStart = GetTickCount();
    InputWait* pWait = dynamic_cast<InputWait*>(m_rpPort);
    if (pWait != nullptr && !pWait->CanWaitInput())
        pWait = nullptr;
    int nWaiting;
    int nSeen = 0;
    while ((nWaiting = m_rpLink->RxCount()) < nBytes) {
        const DWORD dwElapsed = GetTickCount() - dwStart;
        if (DeviceGone() || dwElapsed >= PROBE_REPLY_WAIT_MS || StopRequested())
            return FALSE;
        if (pWait == nullptr) {
            Sleep(1);
            continue;
        }
        const DWORD dwLeft = PROBE_REPLY_WAIT_MS - dwElapsed;
        DWORD dwWait = 1;
        if (nWaiting == 0)
            dwWait = dwLeft;
        else if (nWaiting > nSeen)
            dwWait = LineTimeMs(nBytes - nWaiting);
        nSeen = nWaiting;
        if (dwWait > dwLeft)
            dwWait = dwLeft;
        if (m_pStop != nullptr && dwWait > PROBE_STOP_CHECK_MS)
            dwWait = PROBE_STOP_CHECK_MS;
        pWait->WaitInput(dwWait);
    }
    return TRUE;
}

// Reads up to nCount bytes from the link and drops them; returns how many it took.
int CProbeConversation::DiscardBytes(int nCount) {
    char szDiscard[PROBE_REPLY_BUFFER];
    int nTaken = 0;
    while (nTaken < nCount) {
        const int nRead =
            m_rpLink->Read(szDiscard, ReplyBytesToKeep(nCount - nTaken), kReadTimeoutMs);
        if (nRead <= 0)
            break;
        nTaken += nRead;
    }
    return nTaken;
}

// Takes nWaiting bytes from the link: the first PROBE_REPLY_MAX into the zero-terminated
// buffer, the rest read and dropped, so that they do not start the next reply. Returns the
// link's result for the kept part.
int CProbeConversation::TakeReply(char* pBuffer, int nWaiting) {
    const DWORD dwKeep = ReplyBytesToKeep(nWaiting);
    const int nKept = m_rpLink->Read(pBuffer, dwKeep, kReadTimeoutMs);
    DiscardBytes(nWaiting - static_cast<int>(dwKeep));
    return nKept;
}

// Bytes waiting before a command belong to no reply of it: a late or untaken earlier reply.
void CProbeConversation::DropWaitingBytes() {
    const int nWaiting = m_rpLink->RxCount();
    if (nWaiting > 0)
        m_dwBytesDropped += static_cast<DWORD>(DiscardBytes(nWaiting));
}

ProbeReadResult CProbeConversation::FailedReading() const {
    return DeviceGone() ? PROBE_READ_DEVICE_GONE : PROBE_READ_NO_REPLY;
}

// A reading given up on: waits for stragglers, then drops everything waiting. A device that is
// gone has nothing more to send.
void CProbeConversation::DropUnansweredReply() {
    if (DeviceGone())
        return;
    Sleep(kLateReplyGraceMs);
    DropWaitingBytes();
}

ProbeOpenResult CProbeConversation::Open(int nPort) {
    DeleteObjects();

    if (nPort >= PROBE_FIRST_PORT && nPort <= PROBE_LAST_PORT) {
        m_rpPort = new Win32ComPort(nPort - 1, kRxQueueSize, kTxQueueSize, 0);
        m_rpLink = new PortLink(m_rpPort);
    }

    LineErrorFlags flags = 0;
    if (m_rpLink == nullptr || m_rpLink->GetErrorFlags(&flags) != 0)
        return PROBE_OPEN_NO_PORT;

    m_rpSettings = new LineSettings(m_rpLink);
    if (m_rpSettings->Set(kLineBaud, 'N', 8, 1) != 0)
        return PROBE_OPEN_BAD_SETTINGS;

    DropWaitingBytes();
    SendCommand(CMD_IDENTIFY);
    Sleep(kIdentifyPauseMs);

    char szReply[PROBE_REPLY_BUFFER];
    szReply[0] = 0;
    const int nWaiting = m_rpLink->RxCount();
    if (nWaiting != 0)
        TakeReply(szReply, nWaiting);

    return szReply[0] == 'T' ? PROBE_OPEN_READY : PROBE_OPEN_NOT_FOUND;
}

ProbeReadResult CProbeConversation::ReadBinary(ProbeBinaryReading* pReading) {
    if (!HasOpenPort())
        return PROBE_READ_NO_PORT;

    DropWaitingBytes();
    SendCommand(CMD_READ_BINARY);
    const BOOL bArrived = WaitForReply(kBinaryReplyLength);

    char szReply[PROBE_REPLY_BUFFER] = {0};
    int nRead = 0;
    if (bArrived)
        nRead = m_rpLink->Read(szReply, kBinaryReplyLength, kReadTimeoutMs);
    else if (StopRequested())
        return PROBE_READ_STOPPED;
    else
        DropUnansweredReply();

    // Both bytes or no reading: a device gone between the count and the read takes none.
    if (nRead != kBinaryReplyLength)
        return FailedReading();
    pReading->bLow = static_cast<BYTE>(szReply[0]);
    pReading->bHigh = static_cast<BYTE>(szReply[1]);
    pReading->fCelsius = CelsiusFromReading(pReading->bLow, pReading->bHigh);
    pReading->dFahrenheit = FahrenheitFromCelsius(pReading->fCelsius);
    return PROBE_READ_OK;
}

ProbeReadResult CProbeConversation::ReadAscii(char* pszText) {
    pszText[0] = 0;
    if (!HasOpenPort())
        return PROBE_READ_NO_PORT;

    DropWaitingBytes();
    SendCommand(CMD_READ_ASCII);
    if (!WaitForReply(kAsciiReplyLength)) {
        if (StopRequested())
            return PROBE_READ_STOPPED;
        DropUnansweredReply();
        return FailedReading();
    }
    Sleep(kAsciiSettleMs);
    // A device gone between the count and the read takes nothing: a failure, as for a binary
    // reading, never an empty text.
    if (TakeReply(pszText, m_rpLink->RxCount()) <= 0) {
        pszText[0] = 0;
        return FailedReading();
    }
    return PROBE_READ_OK;
}
