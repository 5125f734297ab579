// The Windows communications API over our Linux drivers (platform/comm/).
// Differs from Windows:
// - CreateFileA opens only "\\.\COMn" names (and plain COMn), resolved to a tty device or to a
//   virtual device installed in-process; every other name fails with ERROR_FILE_NOT_FOUND.
// - Overlapped I/O completes at once wherever it can; ERROR_IO_PENDING appears only where a
//   device really has not taken the bytes yet (and on the virtual device, when asked to).
// - What termios cannot express (DSR flow, XonLim/XoffLim, EvtChar, fNull, ...) is kept in the
//   handle's copy of the DCB, so GetCommState gives back what SetCommState was given.
// - WaitCommInput is our addition: Windows has no call that pauses until a port has input.
#pragma once

#include "platform/win32/win_types.h"

struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
using LPDCB = DCB*;

struct COMSTAT {
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    DWORD cbInQue;
    DWORD cbOutQue;
};
using LPCOMSTAT = COMSTAT*;

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// CreateFileA
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

// ClearCommError error bits
inline constexpr DWORD CE_RXOVER = 0x0001;
inline constexpr DWORD CE_OVERRUN = 0x0002;
inline constexpr DWORD CE_RXPARITY = 0x0004;
inline constexpr DWORD CE_FRAME = 0x0008;
inline constexpr DWORD CE_BREAK = 0x0010;
inline constexpr DWORD CE_TXFULL = 0x0100;
inline constexpr DWORD CE_PTO = 0x0200;
inline constexpr DWORD CE_IOE = 0x0400;
inline constexpr DWORD CE_DNS = 0x0800;
inline constexpr DWORD CE_OOP = 0x1000;
inline constexpr DWORD CE_MODE = 0x8000;

// GetCommModemStatus bits
inline constexpr DWORD MS_CTS_ON = 0x0010;
inline constexpr DWORD MS_DSR_ON = 0x0020;
inline constexpr DWORD MS_RING_ON = 0x0040;
inline constexpr DWORD MS_RLSD_ON = 0x0080;

// Communication events
inline constexpr DWORD EV_RXCHAR = 0x0001;
inline constexpr DWORD EV_RXFLAG = 0x0002;
inline constexpr DWORD EV_TXEMPTY = 0x0004;
inline constexpr DWORD EV_CTS = 0x0008;
inline constexpr DWORD EV_DSR = 0x0010;
inline constexpr DWORD EV_RLSD = 0x0020;
inline constexpr DWORD EV_BREAK = 0x0040;
inline constexpr DWORD EV_ERR = 0x0080;
inline constexpr DWORD EV_RING = 0x0100;

// PurgeComm
inline constexpr DWORD PURGE_TXABORT = 0x0001;
inline constexpr DWORD PURGE_RXABORT = 0x0002;
inline constexpr DWORD PURGE_TXCLEAR = 0x0004;
inline constexpr DWORD PURGE_RXCLEAR = 0x0008;

// EscapeCommFunction
inline constexpr DWORD SETXOFF = 1;
inline constexpr DWORD SETXON = 2;
inline constexpr DWORD SETRTS = 3;
inline constexpr DWORD CLRRTS = 4;
inline constexpr DWORD SETDTR = 5;
inline constexpr DWORD CLRDTR = 6;
inline constexpr DWORD SETBREAK = 8;
inline constexpr DWORD CLRBREAK = 9;

// DCB values
inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE MARKPARITY = 3;
inline constexpr BYTE SPACEPARITY = 4;
inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;
inline constexpr BYTE TWOSTOPBITS = 2;
inline constexpr DWORD DTR_CONTROL_DISABLE = 0;
inline constexpr DWORD DTR_CONTROL_ENABLE = 1;
inline constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_DISABLE = 0;
inline constexpr DWORD RTS_CONTROL_ENABLE = 1;
inline constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_TOGGLE = 3;

// Standard baud rates (any other value is accepted too).
inline constexpr DWORD CBR_110 = 110;
inline constexpr DWORD CBR_300 = 300;
inline constexpr DWORD CBR_600 = 600;
inline constexpr DWORD CBR_1200 = 1200;
inline constexpr DWORD CBR_2400 = 2400;
inline constexpr DWORD CBR_4800 = 4800;
inline constexpr DWORD CBR_9600 = 9600;
inline constexpr DWORD CBR_14400 = 14400;
inline constexpr DWORD CBR_19200 = 19200;
inline constexpr DWORD CBR_38400 = 38400;
inline constexpr DWORD CBR_57600 = 57600;
inline constexpr DWORD CBR_115200 = 115200;

// Opens "\\.\COMn", "COMn" or a device path ("/dev/ttyUSB0") for exclusive use; creation must
// be OPEN_EXISTING, the other arguments are not looked at. INVALID_HANDLE_VALUE on failure, with
// the last error set and the reason in platform::comm::last_open_failure().
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE template_file);
// Releases the device; the handle names nothing afterwards. Also for a device that has gone.
// INVALID_HANDLE_VALUE, the current process's pseudo-handle on Windows, closes with success.
BOOL CloseHandle(HANDLE handle);
// Takes up to to_read bytes of those already received and returns at once, whatever the
// time-outs; *read gets the count (read must not be null). overlapped may be null.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD to_read, LPDWORD read, LPOVERLAPPED overlapped);
// Queues the bytes without waiting for them to be sent; *written gets the count the device took,
// which may be smaller than to_write. overlapped may be null.
BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD to_write, LPDWORD written,
               LPOVERLAPPED overlapped);
// The count of the transfer overlapped started; neither pointer may be null. Never waits for
// bytes that have not arrived, whatever wait says.
BOOL GetOverlappedResult(HANDLE handle, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);

// Accepted and kept; the kernel's queues have fixed sizes.
BOOL SetupComm(HANDLE handle, DWORD in_queue, DWORD out_queue);
// The DCB last set (fields Linux cannot carry included). dcb must not be null.
BOOL GetCommState(HANDLE handle, LPDCB dcb);
// Applies the DCB and reads the line settings back: a rate or format the driver does not take
// fails with ERROR_INVALID_PARAMETER and the earlier settings stay. dcb must not be null.
BOOL SetCommState(HANDLE handle, LPDCB dcb);
// Time-outs are kept and given back; reads return at once whatever they say.
BOOL GetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts);
BOOL SetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts);
// The EV_ mask WaitCommEvent reports from.
BOOL GetCommMask(HANDLE handle, LPDWORD mask);
BOOL SetCommMask(HANDLE handle, DWORD mask);
// The events of the mask present now (EV_RXCHAR, EV_TXEMPTY) in *mask, which must not be null.
BOOL WaitCommEvent(HANDLE handle, LPDWORD mask, LPOVERLAPPED overlapped);
// The CE_ bits gathered since the previous call (then cleared) and the queue counts; either
// pointer may be null. At most two system calls on a pty.
BOOL ClearCommError(HANDLE handle, LPDWORD errors, LPCOMSTAT stat);
// The PURGE_RX flags drop what the receive queue holds, the PURGE_TX flags the transmit queue;
// no transfer stays pending, so there is nothing else to abort.
BOOL PurgeComm(HANDLE handle, DWORD flags);
// Sends one byte; on a tty it goes after the bytes already queued.
BOOL TransmitCommChar(HANDLE handle, char c);
// SETDTR, CLRDTR, SETRTS, CLRRTS, SETBREAK, CLRBREAK, SETXOFF, SETXON.
BOOL EscapeCommFunction(HANDLE handle, DWORD function);
BOOL SetCommBreak(HANDLE handle);
BOOL ClearCommBreak(HANDLE handle);
// MS_ bits of the modem inputs in *modem_status (not null); 0 on a pty, which has none.
BOOL GetCommModemStatus(HANDLE handle, LPDWORD modem_status);

// WaitCommInput's results, with their Windows values.
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 0x102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Our addition: pauses until the device has received bytes that no earlier pause announced,
// or, after a write the device could not take whole, until it takes output again (once per
// such write), or until `milliseconds` have passed on the installed clock (platform/win32/clock.h).
// WAIT_OBJECT_0 when input or room ended it, WAIT_TIMEOUT when the time passed. WAIT_FAILED,
// with the last error, for a handle that names no device (ERROR_INVALID_HANDLE) or a device
// that is gone (ERROR_DEVICE_NOT_CONNECTED); the time passes all the same, unless the pause
// itself found the device gone, so that a loop around it never spins.
DWORD WaitCommInput(HANDLE handle, DWORD milliseconds);
