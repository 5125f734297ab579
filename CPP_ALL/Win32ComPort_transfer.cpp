// Win32ComPort data transfer, queues, the error refresh and the communication events.
#include "Win32ComPort.h"

#include <cstring>
#include <typeinfo>

// How long Idle pauses when no input arrives.
static const DWORD kIdlePauseMs = 1;

BOOL Win32ComPort::RefreshStatus(COMSTAT* pStat) {
    // A failing ClearCommError (no device, device gone) fills nothing: start from zero counts
    // and no error bits so that nothing is read uninitialised.
    DWORD dwErrors = 0;
    std::memset(pStat, 0, sizeof *pStat);
    if (!ClearCommError(m_hDevice, &dwErrors, pStat)) {
        std::memset(pStat, 0, sizeof *pStat);
        return !NoteDeviceGone();
    }
    m_dwCommErrors |= dwErrors;
    return TRUE;
}

BOOL Win32ComPort::NoteDeviceGone() {
    // A port without a device fails with another error and keeps what it stored.
    if (GetLastError() != ERROR_DEVICE_NOT_CONNECTED)
        return FALSE;
    m_nLastError = CL_ERR_HARDWARE;
    m_bDeviceGone = TRUE;
    return TRUE;
}

int Win32ComPort::PauseForInput(DWORD dwMilliseconds) {
    // A device that is gone sends nothing more: the wait around this pause ends now.
    if (m_bDeviceGone)
        return CL_ERR_HARDWARE;
    if (WaitCommInput(m_hDevice, dwMilliseconds) == WAIT_FAILED && NoteDeviceGone())
        return CL_ERR_HARDWARE;
    return 0;
}

int Win32ComPort::Idle() {
    // Pauses in the kernel until the device has input or about a millisecond has passed,
    // instead of giving up the time slice only: a wait around it sleeps, it does not spin.
    return PauseForInput(kIdlePauseMs);
}

bool Win32ComPort::CanWaitInput() {
    // A derived class may have made Idle a hook that must run about every millisecond.
    return typeid(*this) == typeid(Win32ComPort);
}

int Win32ComPort::WaitInput(std::uint32_t dwMilliseconds) {
    return PauseForInput(dwMilliseconds);
}

BOOL Win32ComPort::WriteInFlight() {
    if (!m_bWritePending)
        return FALSE;
    // Asks without waiting: this reads the write's own OVERLAPPED only.
    DWORD dwDone = 0;
    if (!GetOverlappedResult(m_hDevice, m_pWriteOverlapped, &dwDone, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE)
            return TRUE;
        NoteDeviceGone();
    }
    // Finished or failed: either way the OVERLAPPED is free again.
    m_bWritePending = FALSE;
    return FALSE;
}

void Win32ComPort::PollStatus() {
    COMSTAT stat;
    RefreshStatus(&stat);
}

void Win32ComPort::GetQueueStatus(QueueStatus* pStatus, int) {
    COMSTAT stat;
    RefreshStatus(&stat);
    pStatus->nRxFilled = 1;
    pStatus->nRxCount = static_cast<std::int32_t>(stat.cbInQue);
    pStatus->nRxSize = static_cast<std::int32_t>(m_nRxQueueSize);
    pStatus->nTxFilled = 1;
    pStatus->nTxCount = static_cast<std::int32_t>(stat.cbOutQue);
    pStatus->nTxSize = static_cast<std::int32_t>(m_nTxQueueSize);
    std::uint16_t wFlags = 0;
    if (stat.fXoffSent)
        wFlags |= QS_BLOCK_SENT;
    if (stat.fCtsHold || stat.fDsrHold || stat.fXoffHold)
        wFlags |= QS_BLOCK_RECEIVED;
    pStatus->wBlockFlags = wFlags;
}

int Win32ComPort::SetQueueSizes(unsigned nRxSize, unsigned nXoffLimit, unsigned nTxSize) {
    if (m_pDcb == nullptr) {
        m_nLastError = CL_ERR_FAILED;
        return CL_ERR_FAILED;
    }
    Purge(0, 0);
    Purge(1, 0);
    if (nRxSize != 0)
        m_nRxQueueSize = nRxSize & 0xFFFFu;
    if (nTxSize != 0)
        m_nTxQueueSize = nTxSize & 0xFFFFu;
    m_pDcb->XonLim = static_cast<WORD>(nRxSize / 4);
    if (nXoffLimit != 0)
        m_pDcb->XoffLim = static_cast<WORD>(nXoffLimit);
    SetupComm(m_hDevice, m_nRxQueueSize, m_nTxQueueSize);
    Purge(0, 0);
    Purge(1, 0);
    if (!SetCommState(m_hDevice, m_pDcb)) {
        int nError = MapLastError();
        m_nLastError = nError;
        return nError;
    }
    return CL_OK;
}

int Win32ComPort::PutChar(unsigned char c) {
    if (Write(&c, 1) == 1)
        return CL_OK;
    return m_nLastError;
}

int Win32ComPort::PutString(const char* pszText) {
    // A null text queues nothing rather than being read.
    std::uint32_t nLength =
        pszText != nullptr ? static_cast<std::uint32_t>(std::strlen(pszText)) : 0;
    return Write(pszText, nLength);
}

int Win32ComPort::Write(const void* pData, std::uint32_t nCount) {
    // While the earlier write is in flight its OVERLAPPED is not free, and the queue holds it:
    // nothing more fits. Otherwise one WriteFile of at most the queue's size, with no count
    // asked first: the device takes what fits (a tty hands back the rest as a short count).
    DWORD dwResult = 0;
    if (!WriteInFlight()) {
        DWORD dwToWrite = nCount < m_nTxQueueSize ? nCount : m_nTxQueueSize;
        DWORD dwWritten = 0;
        if (WriteFile(m_hDevice, pData, dwToWrite, &dwWritten, m_pWriteOverlapped)) {
            dwResult = dwWritten;
        } else if (GetLastError() == ERROR_IO_PENDING) {
            // Handed over and on its way: counts as queued, not waited for.
            m_bWritePending = TRUE;
            dwResult = dwToWrite;
        } else {
            dwResult = dwWritten;
            if (!NoteDeviceGone()) {
                COMSTAT stat;
                RefreshStatus(&stat);
            }
        }
    }
    // A device that is gone says more than the short count it causes.
    if (dwResult < nCount && !m_bDeviceGone)
        m_nLastError = CL_ERR_SHORT_WRITE;
    return static_cast<int>(dwResult);
}

int Win32ComPort::PutPriorityChar(unsigned char c) {
    if (TransmitCommChar(m_hDevice, static_cast<char>(c)))
        return CL_OK;
    return CL_ERR_FAILED;
}

int Win32ComPort::GetChar() {
    unsigned char c = 0;
    if (Read(&c, 1) == 1)
        return c;
    return CL_ERR_NO_DATA;
}

int Win32ComPort::Read(void* pBuffer, std::uint32_t nCount) {
    if (nCount == 0)
        return 0;
    // The time-outs of Open make a read return at once with what has arrived, so the read
    // itself takes what is there: no receive count is asked first, except where the system's
    // read may wait all the same (COMM_READ_ASKS_COUNT_FIRST, platform/win32/windows.h).
    if (COMM_READ_ASKS_COUNT_FIRST) {
        COMSTAT stat;
        RefreshStatus(&stat);
        if (stat.cbInQue == 0)
            return 0;
        if (nCount > stat.cbInQue)
            nCount = stat.cbInQue;
    }
    DWORD dwRead = 0;
    if (ReadFile(m_hDevice, pBuffer, nCount, &dwRead, m_pReadOverlapped))
        return static_cast<int>(dwRead);
    if (GetLastError() != ERROR_IO_PENDING) {
        if (!NoteDeviceGone()) {
            COMSTAT stat;
            RefreshStatus(&stat);
        }
        return 0;
    }
    // Reads never overlap: the caller's buffer is the read's until it is done. Its own
    // OVERLAPPED is asked, without waiting on the handle, which a finishing write signals too.
    for (;;) {
        dwRead = 0;
        if (GetOverlappedResult(m_hDevice, m_pReadOverlapped, &dwRead, FALSE))
            return static_cast<int>(dwRead);
        if (GetLastError() != ERROR_IO_INCOMPLETE) {
            NoteDeviceGone();
            return 0;
        }
        Sleep(kIdlePauseMs);
    }
}

int Win32ComPort::Purge(int nWhich, int nCount) {
    if (nWhich != 0) {
        PurgeComm(m_hDevice, PURGE_TXCLEAR);
        return CL_OK;
    }
    if (nCount == 0) {
        PurgeComm(m_hDevice, PURGE_RXCLEAR);
        return CL_OK;
    }
    // Counted down unsigned: -1 allows 4294967295 bytes.
    std::uint32_t nLeft = static_cast<std::uint32_t>(nCount);
    for (;;) {
        if (GetChar() == CL_ERR_NO_DATA)
            return CL_OK;
        if (--nLeft == 0)
            return CL_ERR_FAILED;
    }
}

int Win32ComPort::SetEventChar(char cEvent) {
    if (m_pDcb == nullptr)
        return 0;
    GetCommState(m_hDevice, m_pDcb);
    m_pDcb->EvtChar = cEvent;
    return SetCommState(m_hDevice, m_pDcb);
}

int Win32ComPort::GetEventMask(DWORD* pdwMask) {
    if (GetCommMask(m_hDevice, pdwMask))
        return CL_OK;
    return MapLastError();
}

int Win32ComPort::SetEventMask(DWORD dwMask) {
    if (SetCommMask(m_hDevice, dwMask))
        return CL_OK;
    return MapLastError();
}

int Win32ComPort::WaitEvent(DWORD* pdwMask) {
    if (WaitCommEvent(m_hDevice, pdwMask, nullptr))
        return CL_OK;
    return MapLastError();
}
