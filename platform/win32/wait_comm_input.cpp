// WaitCommInput on Windows: a WaitCommEvent on EV_RXCHAR, bounded by a wait on its event.
// The handle must have been opened with FILE_FLAG_OVERLAPPED, as the library opens its ports.
//
// The pause sets the port's event mask to EV_RXCHAR, which on Windows also forgets the
// characters received before it, and puts the port's own mask back when it ends: what an earlier
// pause announced does not end this one. Wine reports EV_RXCHAR at once while unread input
// waits; of two pauses in a row on one handle that input ends, the second therefore lets the time
// pass before it answers, so that a caller who pauses without reading never spins. The pause
// does not ask ClearCommError for the receive count, since that call also clears the receive
// errors the port gathers for its line status.
#include "platform/win32/windows.h"

namespace {

// Lets the time pass, then fails with the error that ended the pause.
DWORD FailAfter(DWORD milliseconds) {
    const DWORD dwError = GetLastError();
    Sleep(milliseconds);
    SetLastError(dwError);
    return WAIT_FAILED;
}

// Closes the event when the pause ends, whichever way it ends.
class EventHandle {
public:
    EventHandle() : m_hEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~EventHandle() {
        if (m_hEvent != nullptr)
            CloseHandle(m_hEvent);
    }
    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;

    HANDLE Get() const { return m_hEvent; }

private:
    HANDLE m_hEvent;
};

// The handle whose last pause input ended, on this thread.
thread_local HANDLE t_hInputEnded = nullptr;

// WAIT_OBJECT_0 for a pause that input ended: at once, unless input also ended the pause before
// on the same handle; then after the time.
DWORD InputEnded(HANDLE handle, DWORD milliseconds) {
    if (t_hInputEnded == handle) {
        Sleep(milliseconds);
        t_hInputEnded = nullptr;
    } else {
        t_hInputEnded = handle;
    }
    return WAIT_OBJECT_0;
}

} // namespace

DWORD WaitCommInput(HANDLE handle, DWORD milliseconds) {
    DWORD dwPortMask = 0;
    if (!GetCommMask(handle, &dwPortMask))
        return FailAfter(milliseconds);
    EventHandle event;
    if (event.Get() == nullptr)
        return FailAfter(milliseconds);
    if (!SetCommMask(handle, EV_RXCHAR))
        return FailAfter(milliseconds);

    OVERLAPPED overlapped{};
    overlapped.hEvent = event.Get();
    DWORD dwEvents = 0;
    bool bInput = false;
    if (WaitCommEvent(handle, &dwEvents, &overlapped)) {
        SetCommMask(handle, dwPortMask);
        bInput = (dwEvents & EV_RXCHAR) != 0;
        if (!bInput)
            Sleep(milliseconds);
    } else if (GetLastError() == ERROR_IO_PENDING) {
        WaitForSingleObject(event.Get(), milliseconds);
        // Putting the mask back ends a wait still pending; its OVERLAPPED is then collected
        // before it goes out of scope. An event that came at the last moment still counts.
        SetCommMask(handle, dwPortMask);
        DWORD dwTransferred = 0;
        bInput = GetOverlappedResult(handle, &overlapped, &dwTransferred, TRUE) &&
                 (dwEvents & EV_RXCHAR) != 0;
    } else {
        SetCommMask(handle, dwPortMask);
        return FailAfter(milliseconds);
    }
    if (bInput)
        return InputEnded(handle, milliseconds);
    t_hInputEnded = nullptr;
    return WAIT_TIMEOUT;
}
