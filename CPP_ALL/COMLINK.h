// COMLINK: the abstract serial port, its records and the library-wide helpers.
#pragma once

#include "ComLinkCodes.h"

#include <cstdint>

// Filled by GetQueueStatus.
struct QueueStatus {
    std::int32_t nRxFilled;    // 1 when the receive fields below are filled
    std::int32_t nRxCount;     // bytes received and waiting to be read
    std::int32_t nRxSize;      // size of the receive queue
    std::int32_t nTxFilled;    // 1 when the transmit fields below are filled
    std::int32_t nTxCount;     // bytes queued and not yet sent
    std::int32_t nTxSize;      // size of the transmit queue
    std::uint16_t wBlockFlags; // bit 0: XOFF sent (peer held); bit 1: own transmission held
};

#define QS_BLOCK_SENT 0x0001
#define QS_BLOCK_RECEIVED 0x0002

// Sixteen 2-bit items, LineState answers cut to two bits (0 off, 1 on, 2 not served).
//   byte 0: DTR, RTS, BREAK, DSR        byte 1: CTS, RI, CD, ITEM20
//   byte 2: ITEM19, ITEM17, ITEM18, BREAK_DETECT
//   byte 3: PARITY_ERROR, FRAMING_ERROR, RX_OVERFLOW, OVERRUN   (bits 0-1 first)
struct LineStatusBlock {
    std::uint8_t bytes[4];
};

// Where each item of a LineStatusBlock lies, in the order GetLineStatus asks for them.
struct LineStatusItemPlace {
    int nLine;
    int nByte;
    int nShift;
};
inline constexpr LineStatusItemPlace g_lineStatusLayout[16] = {
    {LINE_DTR, 0, 0},          {LINE_RTS, 0, 2},           {LINE_BREAK, 0, 4},
    {LINE_DSR, 0, 6},          {LINE_CTS, 1, 0},           {LINE_RI, 1, 2},
    {LINE_CD, 1, 4},           {LINE_ITEM20, 1, 6},        {LINE_ITEM19, 2, 0},
    {LINE_ITEM17, 2, 2},       {LINE_ITEM18, 2, 4},        {LINE_BREAK_DETECT, 2, 6},
    {LINE_PARITY_ERROR, 3, 0}, {LINE_FRAMING_ERROR, 3, 2}, {LINE_RX_OVERFLOW, 3, 4},
    {LINE_OVERRUN, 3, 6},
};

// Receives one zero-terminated line of Report; the buffer is reused for the next line.
typedef void (*ReportSink)(const char* line);

// Number of entries in g_portOpenCount; indices outside 0..COMLINK_MAX_PORTS-1 are never
// read or written.
#define COMLINK_MAX_PORTS 256

// Open counts per port index, shared by all port objects of the process.
extern std::uint16_t g_portOpenCount[COMLINK_MAX_PORTS];

inline bool PortIndexInTable(int nIndex) {
    return nIndex >= 0 && nIndex < COMLINK_MAX_PORTS;
}

// Shows "Pure Virtual function called @<path>,<line>" under "Library Error" and ends the
// process with exit code 1. Does not return.
[[noreturn]] void ReportUnimplemented(const char* pszSource, int nLine);

// Zero-filled block of nSize bytes, or null (nothing written) when the heap is exhausted.
void* AllocZeroed(unsigned nSize);
// Releases a block of AllocZeroed; null is ignored.
void FreeBlock(void* pBlock);

// The abstract serial port. Every operation has a body: 22 report themselves as unimplemented
// and end the process, OptionalA and OptionalB answer CL_ERR_UNSUPPORTED. Failing operations
// store their code in m_nLastError, which no success clears; only TakeLastError does.
class ComPort {
public:
    ComPort();
    // Lowers by one the open count this object raised, never below zero, never outside the
    // table. A count raised through RaiseOpenCount is lowered at the index it raised, even if
    // m_nPortIndex changed since. A count a port class raised directly in g_portOpenCount is
    // lowered at m_nPortIndex when it rose during this object's life, this object was not
    // refused with CL_ERR_IN_USE, and no other live port on the index may have raised it (the
    // last of those lowers it). A port that raised nothing (refused, empty, shell) leaves the
    // table alone.
    virtual ~ComPort();

    // A copy would lower the open count a second time.
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    // Called by every wait of the library between two polls, unless the port also derives from
    // InputWait and accepts its blocking wait (InputWait.h). 0 or more lets the wait go on; a
    // negative value ends it and becomes the waiting call's result.
    virtual int Idle();
    // Brings the record of accumulated receive errors up to date from the device.
    virtual void PollStatus();
    // Claims the port index in g_portOpenCount, opens the device and applies the port's default
    // configuration. No result: every failure is stored in m_nLastError only (CL_ERR_IN_USE when
    // the index is claimed already).
    virtual void Open(int nPortIndex);
    // Opens the operating-system device of m_nPortIndex. CL_OK, or a code, stored.
    virtual int OpenDevice();
    // Empties the receive queue, then the transmit queue, drops DTR and RTS and releases the
    // device. CL_OK or CL_ERR_CLOSE, stored. The open count is left alone.
    virtual int Close();
    // Fills *pStatus, which must not be null. nSelector names what the caller needs (1 the
    // receive fields, 7 all); a port may fill more than it was asked for.
    virtual void GetQueueStatus(QueueStatus* pStatus, int nSelector);
    // New queue sizes and XOFF limit; 0 keeps the current value. Both queues are emptied.
    // CL_OK or a code, stored.
    virtual int SetQueueSizes(unsigned nRxSize, unsigned nXoffLimit, unsigned nTxSize);
    // Both flow-control modes at once: receive side HANDSHAKE_NONE, LINE_XONXOFF, LINE_DTR or
    // LINE_RTS; transmit side HANDSHAKE_NONE, LINE_XONXOFF, LINE_CTS or LINE_DSR. Remembered on
    // success only. CL_OK or a code (a bad receive mode returns CL_ERR_FAILED and stores
    // CL_ERR_BAD_HANDSHAKE).
    virtual int SetHandshake(int nRxMode, int nTxMode);
    // The modes of the last successful SetHandshake, HANDSHAKE_NONE before any. Neither pointer
    // may be null. Always CL_OK.
    virtual int GetHandshake(int* pnRxMode, int* pnTxMode);
    // nState below 0 asks, 1 starts a break, any other value ends it. The new (or asked-for)
    // state, or CL_ERR_BREAK, stored.
    virtual int SetBreak(int nState);
    // nValue -1 only asks. Other values drive LINE_DTR and LINE_RTS (0 low, else high) and go to
    // SetBreak for LINE_BREAK; other lines ignore them. The line's state 0 or 1, SetBreak's result
    // for LINE_BREAK, or 2 for an identifier that is not a line.
    virtual int LineState(int nLine, int nValue);
    // The character format: a baud rate, parity 'N', 'O', 'E', 'M' or 'S', 4 to 8 data bits, 1
    // or 2 stop bits. CL_OK or a code, stored.
    virtual int SetLineSettings(std::int32_t lBaud, char cParity, int nDataBits, int nStopBits);
    // The current format in the forms SetLineSettings takes, so that it can be put back. No
    // pointer may be null.
    virtual void GetLineSettings(std::int32_t* plBaud, char* pcParity, int* pnDataBits,
                                 int* pnStopBits);
    // Calls PollStatus, fills all sixteen items of *pBlock (not null) and clears the accumulated
    // receive errors, so each block tells the errors since the previous one. Always CL_OK.
    virtual int GetLineStatus(LineStatusBlock* pBlock);
    // Queues one byte without waiting. CL_OK, or m_nLastError when the byte was not queued.
    virtual int PutChar(unsigned char c);
    // Queues a zero-terminated text (not null) without its zero, as Write. The bytes queued.
    virtual int PutString(const char* pszText);
    // Queues up to nCount bytes without waiting for them to be sent. The count queued, 0 to
    // nCount, never a code; fewer than nCount stores CL_ERR_SHORT_WRITE.
    virtual int Write(const void* pData, std::uint32_t nCount);
    // Sends one byte ahead of everything queued. CL_OK or CL_ERR_FAILED, not stored.
    virtual int PutPriorityChar(unsigned char c);
    // The next received byte, 0 to 255, or CL_ERR_NO_DATA (not stored) at once when none is
    // waiting. Never waits.
    virtual int GetChar();
    // Takes up to nCount bytes of those already received into pBuffer. The count taken, 0 to
    // nCount, never negative; never waits for bytes that have not arrived.
    virtual int Read(void* pBuffer, std::uint32_t nCount);
    // nWhich non-zero empties the transmit queue; 0 with nCount 0 empties the receive queue;
    // 0 with nCount above 0 drops received bytes through GetChar until none waits (CL_OK) or
    // nCount were dropped (CL_ERR_FAILED, not stored).
    virtual int Purge(int nWhich, int nCount);
    // Hands the port's configuration and queues to pfnSink (not null), one line a call. The
    // line's buffer is only valid during the call.
    virtual void Report(ReportSink pfnSink);
    // CL_ERR_UNSUPPORTED, not stored, unless a port overrides them.
    virtual int OptionalA();
    virtual int OptionalB();

    // m_nLastError, left as it is.
    int PeekLastError() const { return m_nLastError; }
    // m_nLastError, reset to CL_OK.
    int TakeLastError();

    int m_nPortIndex; // counted from 0: index 4 is COM5; set by the concrete port's constructor
    int m_nLastError; // the last stored failure, CL_OK until one; see PeekLastError

protected:
    // Adds one to the open count of m_nPortIndex and remembers that this object holds it.
    // Returns false, changing nothing, for an index outside the table or when this object
    // already holds a count.
    bool RaiseOpenCount();
    // Whether this object raised the open count of its index.
    bool HoldsOpenCount() const { return m_nHeldIndex >= 0; }
    // The open count this object raised; only valid while HoldsOpenCount().
    std::uint16_t HeldOpenCount() const { return g_portOpenCount[m_nHeldIndex]; }

private:
    // Whether the count of nIndex rose during this object's life and the object was not
    // refused, so that it may be the one that raised it.
    bool MayHaveRaised(int nIndex) const;

    int m_nHeldIndex = -1;   // index whose count this object raised, or -1
    bool m_bRefused = false; // CL_ERR_IN_USE was stored here and taken
    ComPort* m_pPrevLive;    // the live ports of the process, newest first
    ComPort* m_pNextLive;
    std::uint16_t m_wCountsAtBirth[COMLINK_MAX_PORTS]; // g_portOpenCount when this was made
};

#define COMLINK_SOURCE_PATH "..\\CPP_ALL\\COMLINK"
